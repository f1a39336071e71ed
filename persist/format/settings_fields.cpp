/*
 * Stores the fixed settings and the morph keys field by field, so struct padding never reaches the
 * data. Reading goes through readSettingsHead, readKeyCount and then readKeys with the checked
 * count, each continuing where the one before stopped. The head reader only answers false, while
 * the two key steps also set a fault whose byte number is the reader's place plus the caller's
 * offset.
 */
#include "persist/format/settings_fields.h"

namespace tintaro::format {

namespace {

void writeMorphKey(ByteWriter &out, const MorphKey &key) {
    out.bytes(key.positions, sizeof key.positions);
    out.bytes(key.colors, sizeof key.colors);
    out.bytes(key.active, sizeof key.active);
}

} // namespace

bool readMorphKey(ByteReader &in, MorphKey &key) {
    if (in.remaining() < morphKeyBytes) return false;
    return in.bytes(key.positions, sizeof key.positions) &&
           in.bytes(key.colors, sizeof key.colors) && in.bytes(key.active, sizeof key.active);
}

void writeSettingsHead(ByteWriter &out, const SettingsData &settings) {
    out.i32(settings.version);
    out.u8(settings.linkRole);
    out.bytes(settings.sourceChannel, channelCount);
    out.bytes(settings.compositeMode, channelCount);
    for (int32_t value : settings.textureOpacity)
        out.i32(value);
    for (int32_t value : settings.edgeInvert)
        out.i32(value);
    for (int32_t value : settings.edgeOpacity)
        out.i32(value);
    for (double value : settings.edgeThreshold)
        out.f64(value);
    writeMorphKey(out, settings.blendedKey);
}

bool readSettingsHead(ByteReader &in, SettingsData &settings) {
    // Checked up front, so a short run is refused before any field changes.
    if (in.remaining() < settingsHeadBytes) return false;
    bool ok = in.i32(settings.version) && in.u8(settings.linkRole) &&
              in.bytes(settings.sourceChannel, channelCount) &&
              in.bytes(settings.compositeMode, channelCount);
    for (int32_t &value : settings.textureOpacity)
        ok = ok && in.i32(value);
    for (int32_t &value : settings.edgeInvert)
        ok = ok && in.i32(value);
    for (int32_t &value : settings.edgeOpacity)
        ok = ok && in.i32(value);
    for (double &value : settings.edgeThreshold)
        ok = ok && in.f64(value);
    return ok && readMorphKey(in, settings.blendedKey);
}

void writeKeys(ByteWriter &out, const SettingsData &settings) {
    // The vector's size is the stored count, so the two cannot disagree; readKeyCount accepts only
    // 1..maxMorphKeys.
    out.i32(static_cast<int32_t>(settings.keys.size()));
    out.i32(settings.dynamicMorph);
    for (const MorphKey &key : settings.keys)
        writeMorphKey(out, key);
}

base::Fault endsEarly(const char *what, std::size_t offset) {
    return base::refusal(std::string("data ends early at byte ") + std::to_string(offset) +
                         " inside " + what);
}

bool readKeyCount(ByteReader &in, std::size_t offset, int32_t &count, int32_t &dynamicMorph,
                  base::Fault &fault) {
    // Taken before the reads move the position, so the range fault points at the count itself:
    // with offset 0 and 501 bytes read, byte 501 and not 509.
    const std::size_t at = offset + in.position();
    if (!in.i32(count) || !in.i32(dynamicMorph)) {
        fault = endsEarly("the morph key count", offset + in.position());
        return false;
    }
    if (count < 1 || count > maxMorphKeys) {
        fault =
            base::refusal("morph key count " + std::to_string(count) + " at byte " +
                          std::to_string(at) + " is outside 1.." + std::to_string(maxMorphKeys));
        return false;
    }
    return true;
}

bool readKeys(ByteReader &in, std::size_t offset, int32_t count, SettingsData &settings,
              base::Fault &fault) {
    // count must have passed readKeyCount: a negative one would turn into a huge size here.
    const std::size_t needed = static_cast<std::size_t>(count) * morphKeyBytes;
    if (in.remaining() < needed) {
        // Position plus remaining is the end of the data: two keys need 720 bytes, so 700 left
        // from byte 509 report byte 1209.
        fault = endsEarly("the morph keys", offset + in.position() + in.remaining());
        return false;
    }
    settings.keys.resize(static_cast<std::size_t>(count));
    // The result can be dropped because the size check above covers every key.
    for (MorphKey &key : settings.keys)
        readMorphKey(in, key);
    return true;
}

} // namespace tintaro::format
