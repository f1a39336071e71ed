// The instance data block in the host's scene, version 210: the settings run
// shared with presets, the morph keys, then 19 envelope entries of a
// presence byte (only 1 means present) and the envelope service's own data.
// Data below version 200 ends after the fixed 497 bytes, its one key in the
// blendedKey place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/fault.h"
#include "core/settings_model.h"

namespace tintaro::format {

// A block of one key and no envelope.
inline constexpr std::size_t minimalBlockBytes = 884;

// Where block bytes come from: the host's load state in the module, a byte
// span in tests and tools.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Fills buffer with count bytes; false when fewer could be had.
    virtual bool read(uint8_t *buffer, std::size_t count) = 0;
    // Bytes taken so far, for error texts.
    virtual std::size_t position() const = 0;
};

class SpanSource : public ByteSource {
  public:
    explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool read(uint8_t *buffer, std::size_t count) override;
    std::size_t position() const override { return position_; }
    // The bytes not taken yet.
    std::span<const uint8_t> rest() const { return bytes_.subspan(position_); }
    // Passes over count bytes that another reader took from rest(); false
    // when fewer remain.
    bool skip(std::size_t count);

  private:
    std::span<const uint8_t> bytes_;
    std::size_t position_ = 0;
};

enum class BlockLayout : uint8_t {
    legacy,  // below version 200: the fixed part only
    current, // version 200 and later: key count, keys and envelope entries follow
};

// Reads the block's settings from source up to the first envelope entry and
// leaves source there. For legacy data the stored key is both blendedKey and
// keys[0], and dynamicMorph is 1. Every value is kept as stored. A block that
// ends early or has a key count outside 1..1024 is refused: false, out
// untouched, fault says what and where.
bool decodeBlockSettings(ByteSource &source, SettingsData &out, BlockLayout &layout,
                         base::Fault &fault);

// The settings part of a current block: version .. the last key.
std::vector<uint8_t> encodeBlockSettings(const SettingsData &settings);

// Where block bytes go: the host's save state in the module, a byte vector
// in tests and tools.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void write(const uint8_t *bytes, std::size_t count) = 0;
};

// The envelope entries after the settings part: for each of the 19 slots a
// presence byte (only 1 means present) and, when present, the envelope's own
// data, whose length only the envelope service's reader knows. Reading and
// writing that data is the caller's; the entries around it are these two.

class EnvelopeEntryReader {
  public:
    virtual ~EnvelopeEntryReader() = default;
    // Reads the data of slot's present envelope from where the entries'
    // source stands, and leaves that source past it where it can tell.
    // false, with fault set, when it cannot be read.
    virtual bool read(int slot, base::Fault &fault) = 0;
};

// Reads the 19 entries at source's place. false when the data ends inside
// them (fault: "data ends early at byte N inside envelope entry S") or when
// reader refuses an envelope (its fault).
bool decodeEnvelopeEntries(ByteSource &source, EnvelopeEntryReader &reader, base::Fault &fault);

class EnvelopeEntryWriter {
  public:
    virtual ~EnvelopeEntryWriter() = default;
    virtual bool present(int slot) const = 0;
    // Writes the data of slot's present envelope to sink.
    virtual void write(int slot, ByteSink &sink) = 0;
};

// Writes the 19 entries to sink, each presence byte by itself: 1 followed by
// writer's data when writer.present(slot), else 0.
void encodeEnvelopeEntries(ByteSink &sink, EnvelopeEntryWriter &writer);

// A whole block: the settings part, then for each slot the presence byte 1
// followed by envelopeBytes[i] when settings.envelopes[i] has a value, else byte 0.
std::vector<uint8_t>
encodeBlock(const SettingsData &settings,
            const std::array<std::vector<uint8_t>, envelopeSlotCount> &envelopeBytes);

} // namespace tintaro::format
