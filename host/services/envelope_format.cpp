/*
 * Moves one envelope between a HostEnvelope and flat bytes through the callbacks of a load or save
 * state. Saving gathers everything in memory and hands it to write in a single call. Loading reads
 * the header, then as many keys as it announces, into a list of its own, and changes the envelope
 * only once all of them have been accepted. Both directions must agree on field order and sizes:
 * 24 bytes before the keys and 40 for each key.
 */
#include "host/services/envelope_format.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/byte_io.h"

namespace tintaro::host::envelopes {

namespace {

constexpr char magic[4] = {'T', 'E', 'N', 'V'};
// The magic and the version are not counted here; readHeader leaves the key count in words[3].
constexpr int32_t headerWords = 4; // envWord1, envWord2, envWord3, key count
constexpr int32_t keyBytes = 4 * 8 + 2 * 4;

using base::decodeF64;
using base::decodeI32;

// Reads exactly count bytes, or fails.
bool readExact(const LoadState &state, uint8_t *buffer, int32_t count) {
    return state.read(state.userData, reinterpret_cast<char *>(buffer), count) == count;
}

bool readI32(const LoadState &state, int32_t &value) {
    uint8_t bytes[4];
    if (!readExact(state, bytes, 4)) return false;
    value = decodeI32(bytes);
    return true;
}

// The four reals come before the two words, so the words lie at offsets 32 and 36, where readKey
// looks for them.
void writeKey(base::ByteWriter &out, const KeyRecord &key) {
    out.f64(key.keyReal1);
    out.f64(key.keyReal2);
    out.f64(key.keyReal3);
    out.f64(key.keyReal4);
    out.i32(key.keyWord1);
    out.i32(key.keyWord2);
}

// One stored key, or null when it cannot be read or is not acceptable.
KeyRecord *readKey(const LoadState &state) {
    uint8_t bytes[keyBytes];
    if (!readExact(state, bytes, keyBytes)) return nullptr;
    // Zeroed, so that fields the stored bytes do not cover, such as the link to the next key,
    // start out empty.
    auto *key = static_cast<KeyRecord *>(std::calloc(1, keyRecordSize));
    if (key == nullptr) return nullptr;
    key->keyReal1 = decodeF64(bytes);
    key->keyReal2 = decodeF64(bytes + 8);
    key->keyReal3 = decodeF64(bytes + 16);
    key->keyReal4 = decodeF64(bytes + 24);
    key->keyWord1 = decodeI32(bytes + 32);
    key->keyWord2 = decodeI32(bytes + 36);
    if (acceptableKey(*key)) return key;
    // The key is not yet in the caller's list, so nobody else could free it.
    std::free(key);
    return nullptr;
}

// count keys in strictly increasing time order into keys; false on any fault.
bool readKeys(const LoadState &state, int32_t count, std::vector<KeyRecord *> &keys) {
    for (int32_t i = 0; i < count; ++i) {
        KeyRecord *key = readKey(state);
        if (key == nullptr) return false;
        // Added before its time is checked, so that loadEnvelope frees this key too when the check
        // fails.
        keys.push_back(key);
        // Written as a negated "less than" so that equal times are refused as well: 2.0 after 2.0
        // fails.
        if (i > 0 && !(keys[i - 1]->keyReal1 < key->keyReal1)) return false;
    }
    return true;
}

bool readHeader(const LoadState &state, int32_t (&words)[headerWords]) {
    uint8_t tag[4];
    int32_t version = 0;
    if (!readExact(state, tag, 4) || std::memcmp(tag, magic, 4) != 0) return false;
    if (!readI32(state, version) || version != envelopeFormatVersion) return false;
    for (int32_t &word : words)
        if (!readI32(state, word)) return false;
    // The count is bounded before any key is read; 0 is valid and gives an envelope without keys.
    return words[3] >= 0 && words[3] <= maxStoredKeys;
}

} // namespace

int32_t saveEnvelope(HostEnvelope &envelope, const SaveState &state) {
    if (state.mode != 0 || state.write == nullptr) return 1;
    const std::vector<KeyRecord *> &keys = orderedKeys(envelope);
    // This limit also keeps the int32 casts below exact: the largest envelope takes 24 + 40 *
    // 1048576 = 41943064 bytes.
    if (keys.size() > static_cast<std::size_t>(maxStoredKeys)) return 1;
    base::ByteWriter out;
    out.bytes(magic, sizeof magic);
    out.i32(envelopeFormatVersion);
    out.i32(envelope.record.envWord1);
    out.i32(envelope.record.envWord2);
    out.i32(envelope.record.envWord3);
    out.i32(static_cast<int32_t>(keys.size()));
    for (const KeyRecord *key : keys)
        writeKey(out, *key);
    const auto size = static_cast<int32_t>(out.data().size());
    const auto *data = reinterpret_cast<const char *>(out.data().data());
    return state.write(state.userData, data, size) == size ? 0 : 1;
}

int32_t loadEnvelope(HostEnvelope &envelope, const LoadState &state) {
    if (state.mode != 0 || state.read == nullptr) return 1;
    int32_t words[headerWords] = {};
    std::vector<KeyRecord *> keys;
    bool complete = readHeader(state, words);
    // Growing the key list can throw; that becomes the ordinary failure result, and the keys
    // listed so far are freed below.
    try {
        complete = complete && readKeys(state, words[3], keys);
    } catch (const std::bad_alloc &) {
        complete = false;
    }
    if (!complete) {
        freeKeys(keys);
        return 1;
    }
    envelope.record.envWord1 = words[0];
    envelope.record.envWord2 = words[1];
    envelope.record.envWord3 = words[2];
    // The records pass to the envelope here, so unlike on the failure path they are not freed.
    replaceKeys(envelope, keys);
    return 0;
}

} // namespace tintaro::host::envelopes
