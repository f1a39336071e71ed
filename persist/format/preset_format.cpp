/*
 * Reads and writes a preset as one run of bytes: the magic, the fixed settings, the morph keys,
 * then an entry for each envelope slot. Unlike the scene block, it stores envelopes field by
 * field, so no envelope service is needed to read them. Decoding passes a single ByteReader from
 * step to step, which makes the order of the calls the file layout; encodePreset has to write in
 * that same order.
 */
#include "persist/format/preset_format.h"

#include <cstring>

#include "base/byte_io.h"
#include "persist/format/settings_fields.h"

namespace tintaro::format {

namespace {

// The six fields of a key record in file order, for a ByteWriter or, with
// the bytes checked to be there, a ByteReader.
template <class Io, class Key> void keyFields(Io &io, Key &key) {
    // One list serves both directions, so reading and writing cannot drift apart; changing the
    // order or a width here changes the file format.
    io.i32(key.keyWord1);
    io.f64(key.keyReal1);
    io.f64(key.keyReal2);
    io.f64(key.keyReal3);
    io.f64(key.keyReal4);
    io.i32(key.keyWord2);
}

void writeEnvelope(ByteWriter &out, const EnvelopeData &envelope) {
    out.i32(static_cast<int32_t>(envelope.keys.size()));
    out.i32(envelope.envWord1);
    out.i32(envelope.envWord2);
    out.i32(envelope.envWord3);
    for (const EnvelopeKeyData &key : envelope.keys)
        keyFields(out, key);
}

base::Fault envelopeFault(int slot, const std::string &what) {
    return base::refusal("envelope " + std::to_string(slot) + ": " + what);
}

bool readEnvelope(ByteReader &in, int slot, EnvelopeData &envelope, base::Fault &fault) {
    // Position of the key count, kept for the faults below, which are raised after the reader has
    // moved on.
    const std::size_t at = in.position();
    int32_t count = 0;
    if (!in.i32(count) || !in.i32(envelope.envWord1) || !in.i32(envelope.envWord2) ||
        !in.i32(envelope.envWord3)) {
        fault = envelopeFault(slot, endsEarly("the envelope record", in.position()).reason);
        return false;
    }
    if (count < 0) {
        fault = envelopeFault(slot, "key count " + std::to_string(count) + " at byte " +
                                        std::to_string(at) + " is negative");
        return false;
    }
    // Checked before the resize, so a damaged count cannot cause a huge allocation, and by
    // division, so no product can overflow. A key takes 4 + 4 * 8 + 4 = 40 bytes: with 100 bytes
    // left, 2 keys pass and 3 are refused. It also guarantees the bytes that keyFields reads
    // unchecked.
    if (static_cast<std::size_t>(count) > in.remaining() / presetEnvelopeKeyBytes) {
        fault = envelopeFault(slot, "key count " + std::to_string(count) + " at byte " +
                                        std::to_string(at) + " needs more than the " +
                                        std::to_string(in.remaining()) + " bytes left");
        return false;
    }
    envelope.keys.resize(static_cast<std::size_t>(count));
    for (EnvelopeKeyData &key : envelope.keys)
        keyFields(in, key);
    return true;
}

bool readEnvelopes(ByteReader &in, SettingsData &settings, base::Fault &fault) {
    return forEachEnvelopeSlot([&](int slot) {
        int32_t presence = 0;
        if (!in.i32(presence)) {
            fault = envelopeFault(slot, endsEarly("the presence word", in.position()).reason);
            return false;
        }
        settings.envelopes[slot].reset();
        // Any positive word means present, whereas a scene block accepts only 1; zero and negative
        // words leave the slot empty.
        if (presence <= 0) return true;
        EnvelopeData envelope;
        if (!readEnvelope(in, slot, envelope, fault)) return false;
        settings.envelopes[slot] = std::move(envelope);
        return true;
    });
}

} // namespace

bool decodePreset(std::span<const uint8_t> bytes, SettingsData &out, base::Fault &fault) {
    ByteReader in(bytes);
    char magic[sizeof presetMagic] = {};
    // A file shorter than the magic gets the same refusal as one with the wrong magic.
    if (!in.bytes(magic, sizeof magic) || std::memcmp(magic, presetMagic, sizeof magic) != 0) {
        fault = base::refusal("not a preset: bytes 0..3 are not TNXD");
        return false;
    }
    SettingsData settings{};
    if (!readSettingsHead(in, settings)) {
        fault = endsEarly("the settings", bytes.size());
        return false;
    }
    int32_t count = 0;
    // The reader began at the first byte of the file, so its positions need no offset added, hence
    // the 0.
    if (!readKeyCount(in, 0, count, settings.dynamicMorph, fault) ||
        !readKeys(in, 0, count, settings, fault) || !readEnvelopes(in, settings, fault))
        return false;
    out = std::move(settings);
    return true;
}

std::vector<uint8_t> encodePreset(const SettingsData &settings) {
    ByteWriter out;
    out.bytes(presetMagic, sizeof presetMagic);
    writeSettingsHead(out, settings);
    writeKeys(out, settings);
    for (const auto &envelope : settings.envelopes) {
        // The presence word takes four bytes and is written for empty slots too, since an entry's
        // place is what tells its slot.
        out.i32(envelope.has_value() ? 1 : 0);
        if (envelope.has_value()) writeEnvelope(out, *envelope);
    }
    return out.take();
}

} // namespace tintaro::format
