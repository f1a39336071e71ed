#include "host/services/envelope_store.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <unordered_set>

namespace tintaro::host::envelopes {

static_assert(std::is_standard_layout_v<HostEnvelope>);
static_assert(offsetof(HostEnvelope, record) == 0);
static_assert(sizeof(KeyRecord) == keyRecordSize);

namespace {

// The longest chain followed when the index is rebuilt; a key met twice ends it too.
constexpr std::size_t chainBound = 1u << 22;

std::unordered_set<const void *> &liveHandles() {
    static std::unordered_set<const void *> handles;
    return handles;
}

bool earlier(const KeyRecord *a, const KeyRecord *b) { return a->keyReal1 < b->keyReal1; }

void relink(HostEnvelope &envelope) {
    std::vector<KeyRecord *> &keys = envelope.keys;
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i]->next = i + 1 < keys.size() ? keys[i + 1] : nullptr;
    envelope.record.firstKey = keys.empty() ? nullptr : keys.front();
    envelope.record.keyCount = static_cast<int32_t>(keys.size());
}

bool indexMatchesChain(const HostEnvelope &envelope) {
    const KeyRecord *first = envelope.keys.empty() ? nullptr : envelope.keys.front();
    return envelope.record.firstKey == first &&
           envelope.record.keyCount == static_cast<int32_t>(envelope.keys.size());
}

void rebuildFromChain(HostEnvelope &envelope) {
    std::vector<KeyRecord *> chain;
    std::unordered_set<const KeyRecord *> seen;
    for (KeyRecord *key = envelope.record.firstKey;
         key != nullptr && chain.size() < chainBound && seen.insert(key).second; key = key->next)
        chain.push_back(key);
    envelope.keys.clear();
    for (KeyRecord *key : chain) {
        key->next = nullptr;
        insertKey(envelope, key);
    }
    relink(envelope);
}

} // namespace

HostEnvelope *newEnvelope() {
    auto *envelope = new (std::nothrow) HostEnvelope{};
    if (envelope != nullptr) liveHandles().insert(envelope);
    return envelope;
}

void deleteEnvelope(HostEnvelope *envelope) {
    if (envelope == nullptr) return;
    liveHandles().erase(envelope);
    orderedKeys(*envelope);
    freeKeys(envelope->keys);
    delete envelope;
}

HostEnvelope *liveEnvelope(const void *handle) {
    if (handle == nullptr || liveHandles().count(handle) == 0) return nullptr;
    return static_cast<HostEnvelope *>(const_cast<void *>(handle));
}

std::size_t liveCount() { return liveHandles().size(); }

bool acceptableKey(const KeyRecord &key) {
    return std::isfinite(key.keyReal1) && std::isfinite(key.keyReal2) &&
           std::isfinite(key.keyReal3) && std::isfinite(key.keyReal4);
}

bool insertKey(HostEnvelope &envelope, KeyRecord *key) {
    if (key == nullptr) return false;
    if (!acceptableKey(*key)) {
        std::free(key);
        return false;
    }
    std::vector<KeyRecord *> &keys = envelope.keys;
    auto place = std::lower_bound(keys.begin(), keys.end(), key, earlier);
    if (place != keys.end() && (*place)->keyReal1 == key->keyReal1) {
        std::free(*place);
        *place = key;
    } else {
        try {
            keys.insert(place, key);
        } catch (const std::bad_alloc &) {
            std::free(key);
            return false;
        }
    }
    relink(envelope);
    return true;
}

void replaceKeys(HostEnvelope &envelope, std::vector<KeyRecord *> keys) {
    orderedKeys(envelope);
    freeKeys(envelope.keys);
    envelope.keys = std::move(keys);
    relink(envelope);
}

KeyRecord *duplicateKey(const KeyRecord &key) {
    auto *copy = static_cast<KeyRecord *>(std::calloc(1, keyRecordSize));
    if (copy == nullptr) return nullptr;
    std::memcpy(static_cast<void *>(copy), &key, keyRecordSize);
    copy->next = nullptr;
    return copy;
}

void freeKeys(std::vector<KeyRecord *> &keys) {
    for (KeyRecord *key : keys)
        std::free(key);
    keys.clear();
}

const std::vector<KeyRecord *> &orderedKeys(HostEnvelope &envelope) {
    if (!indexMatchesChain(envelope)) rebuildFromChain(envelope);
    return envelope.keys;
}

} // namespace tintaro::host::envelopes
