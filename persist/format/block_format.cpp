#include "persist/format/block_format.h"

#include <cstring>

#include "base/byte_io.h"
#include "persist/format/settings_fields.h"

namespace tintaro::format {

bool SpanSource::read(uint8_t *buffer, std::size_t count) {
    if (count > bytes_.size() - position_) return false;
    if (count != 0) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return true;
}

namespace {

bool readKeysFrom(ByteSource &source, SettingsData &settings, std::string &error) {
    uint8_t countBytes[keyCountBytes];
    const std::size_t countAt = source.position();
    if (!source.read(countBytes, sizeof countBytes)) {
        error = endsEarly("the morph key count", countAt);
        return false;
    }
    ByteReader countReader(countBytes);
    int32_t count = 0;
    if (!readKeyCount(countReader, countAt, count, settings.dynamicMorph, error)) return false;
    // One key at a time, so a damaged count never makes a large buffer.
    settings.keys.resize(static_cast<std::size_t>(count));
    for (MorphKey &key : settings.keys) {
        uint8_t keyBytes[morphKeyBytes];
        const std::size_t at = source.position();
        if (!source.read(keyBytes, sizeof keyBytes)) {
            error = endsEarly("the morph keys", at);
            return false;
        }
        ByteReader keyReader(keyBytes);
        readMorphKey(keyReader, key);
    }
    return true;
}

} // namespace

bool decodeBlockSettings(ByteSource &source, SettingsData &out, BlockLayout &layout,
                         std::string &error) {
    uint8_t head[settingsHeadBytes];
    const std::size_t headAt = source.position();
    if (!source.read(head, sizeof head)) {
        error = endsEarly("the fixed settings", headAt);
        return false;
    }
    SettingsData settings{};
    ByteReader headReader(head);
    readSettingsHead(headReader, settings);
    if (settings.version < firstFullLayoutVersion) {
        settings.keys.assign(1, settings.blendedKey);
        settings.dynamicMorph = 1;
        out = std::move(settings);
        layout = BlockLayout::legacy;
        return true;
    }
    if (!readKeysFrom(source, settings, error)) return false;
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

std::vector<uint8_t>
encodeBlock(const SettingsData &settings,
            const std::array<std::vector<uint8_t>, envelopeSlotCount> &envelopeBytes) {
    std::vector<uint8_t> out = encodeBlockSettings(settings);
    forEachEnvelopeSlot([&](int slot) {
        const bool present = settings.envelopes[slot].has_value();
        out.push_back(present ? 1 : 0);
        if (present) out.insert(out.end(), envelopeBytes[slot].begin(), envelopeBytes[slot].end());
    });
    return out;
}

} // namespace tintaro::format
