/*
 * Converts between instance settings and the bytes of a scene block, in two stages that share one
 * source or sink. The settings part comes first, and decoding it leaves the source at the first
 * envelope entry, where decodeEnvelopeEntries takes over. Envelope data is opaque here: a caller's
 * reader or writer object handles it between the presence bytes. encodeBlock joins both stages for
 * envelopes that are already available as bytes.
 */
#include "persist/format/block_format.h"

#include <cstring>
#include <string>

#include "base/byte_io.h"
#include "persist/format/settings_fields.h"

namespace tintaro::format {

bool SpanSource::read(uint8_t *buffer, std::size_t count) {
    // Compared with what is left, since position_ + count could overflow; position_ never passes
    // the end, so the subtraction cannot wrap.
    if (count > bytes_.size() - position_) return false;
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count != 0) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return true;
}

bool SpanSource::skip(std::size_t count) {
    if (count > bytes_.size() - position_) return false;
    position_ += count;
    return true;
}

namespace {

// Appends to a vector it does not own, which must outlive the sink.
class VectorSink : public ByteSink {
  public:
    explicit VectorSink(std::vector<uint8_t> &out) : out_(out) {}
    void write(const uint8_t *bytes, std::size_t count) override {
        out_.insert(out_.end(), bytes, bytes + count);
    }

  private:
    std::vector<uint8_t> &out_;
};

bool readKeysFrom(ByteSource &source, SettingsData &settings, base::Fault &fault) {
    uint8_t countBytes[keyCountBytes];
    const std::size_t countAt = source.position();
    if (!source.read(countBytes, sizeof countBytes)) {
        fault = endsEarly("the morph key count", countAt);
        return false;
    }
    ByteReader countReader(countBytes);
    int32_t count = 0;
    if (!readKeyCount(countReader, countAt, count, settings.dynamicMorph, fault)) return false;
    // One key at a time, so a damaged count never makes a large buffer.
    settings.keys.resize(static_cast<std::size_t>(count));
    for (MorphKey &key : settings.keys) {
        uint8_t keyBytes[morphKeyBytes];
        // Taken before the read, so that the fault names the byte where the incomplete key starts.
        const std::size_t at = source.position();
        if (!source.read(keyBytes, sizeof keyBytes)) {
            fault = endsEarly("the morph keys", at);
            return false;
        }
        ByteReader keyReader(keyBytes);
        readMorphKey(keyReader, key);
    }
    return true;
}

} // namespace

bool decodeBlockSettings(ByteSource &source, SettingsData &out, BlockLayout &layout,
                         base::Fault &fault) {
    uint8_t head[settingsHeadBytes];
    const std::size_t headAt = source.position();
    if (!source.read(head, sizeof head)) {
        fault = endsEarly("the fixed settings", headAt);
        return false;
    }
    // Filled locally and moved to out only on success, which keeps out untouched when a later key
    // is refused.
    SettingsData settings{};
    ByteReader headReader(head);
    readSettingsHead(headReader, settings);
    // Version 199 stops here and 200 goes on to the keys. The legacy branch reads nothing more, so
    // callers need layout to know whether envelope entries follow.
    if (settings.version < firstFullLayoutVersion) {
        settings.keys.assign(1, settings.blendedKey);
        settings.dynamicMorph = 1;
        out = std::move(settings);
        layout = BlockLayout::legacy;
        return true;
    }
    if (!readKeysFrom(source, settings, fault)) return false;
    out = std::move(settings);
    layout = BlockLayout::current;
    return true;
}

std::vector<uint8_t> encodeBlockSettings(const SettingsData &settings) {
    ByteWriter out;
    writeSettingsHead(out, settings);
    writeKeys(out, settings);
    return out.take();
}

bool decodeEnvelopeEntries(ByteSource &source, EnvelopeEntryReader &reader, base::Fault &fault) {
    return forEachEnvelopeSlot([&](int slot) {
        uint8_t presence = 0;
        const std::size_t at = source.position();
        if (!source.read(&presence, 1)) {
            fault = base::refusal("data ends early at byte " + std::to_string(at) +
                                  " inside envelope entry " + std::to_string(slot));
            return false;
        }
        // A presence byte of 0 or 2 takes no further data. For 1, the reader has to advance this
        // same source, because the next presence byte is read from wherever it stops.
        return presence != 1 || reader.read(slot, fault);
    });
}

void encodeEnvelopeEntries(ByteSink &sink, EnvelopeEntryWriter &writer) {
    forEachEnvelopeSlot([&](int slot) {
        // Asked once, so that the presence byte and the data that follows cannot disagree.
        const bool present = writer.present(slot);
        const uint8_t presence = present ? 1 : 0;
        sink.write(&presence, 1);
        if (present) writer.write(slot, sink);
    });
}

std::vector<uint8_t>
encodeBlock(const SettingsData &settings,
            const std::array<std::vector<uint8_t>, envelopeSlotCount> &envelopeBytes) {
    // Presence comes from the settings alone; bytes supplied for a slot without an envelope are
    // ignored.
    class SavedEnvelopes : public EnvelopeEntryWriter {
      public:
        SavedEnvelopes(const SettingsData &settings,
                       const std::array<std::vector<uint8_t>, envelopeSlotCount> &bytes)
            : settings_(settings), bytes_(bytes) {}
        bool present(int slot) const override { return settings_.envelopes[slot].has_value(); }
        void write(int slot, ByteSink &sink) override {
            sink.write(bytes_[slot].data(), bytes_[slot].size());
        }

      private:
        const SettingsData &settings_;
        const std::array<std::vector<uint8_t>, envelopeSlotCount> &bytes_;
    } envelopes(settings, envelopeBytes);
    std::vector<uint8_t> out = encodeBlockSettings(settings);
    // The sink appends to the vector that already holds the settings part, so the entries follow
    // the last key directly. With one key and no envelope, 19 zero bytes complete the 884.
    VectorSink sink(out);
    encodeEnvelopeEntries(sink, envelopes);
    return out;
}

} // namespace tintaro::format
