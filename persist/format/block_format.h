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
// untouched, error says what and where.
bool decodeBlockSettings(ByteSource &source, SettingsData &out, BlockLayout &layout,
                         std::string &error);

// The settings part of a current block: version .. the last key.
std::vector<uint8_t> encodeBlockSettings(const SettingsData &settings);

// A whole block: the settings part, then for each slot the presence byte 1
// followed by envelopeBytes[i] when settings.envelopes[i] has a value, else byte 0.
std::vector<uint8_t>
encodeBlock(const SettingsData &settings,
            const std::array<std::vector<uint8_t>, envelopeSlotCount> &envelopeBytes);

} // namespace tintaro::format
