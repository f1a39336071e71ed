/*
 * Keeps an envelope's keys in three forms: the record's next chain, the byTime map that owns them,
 * and the sorted keys vector. insertKey mends map and chain at once but leaves the vector stale;
 * orderedKeys brings it up to date on demand. When the record's head or count differs from the
 * map, the chain is taken as right and the map is rebuilt from it. Store looks a handle up in
 * live_ by address alone, before it is cast or dereferenced.
 */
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

// One address serves as both the handle's record and the HostEnvelope, which needs standard layout
// and record at offset 0.
static_assert(std::is_standard_layout_v<HostEnvelope>);
static_assert(offsetof(HostEnvelope, record) == 0);
// duplicateKey allocates and copies keyRecordSize bytes, so that must be the whole KeyRecord.
static_assert(sizeof(KeyRecord) == keyRecordSize);

namespace {

// The longest chain followed when the index is rebuilt; a key met twice ends it too.
constexpr std::size_t chainBound = 1u << 22;

// The chain, keyCount and the sorted list from the keys by time.
void relink(HostEnvelope &envelope) {
    std::vector<KeyRecord *> &keys = envelope.keys;
    keys.clear();
    keys.reserve(envelope.byTime->size());
    for (const auto &[time, key] : *envelope.byTime)
        keys.push_back(key);
    // The last key gets a null next, which ends the chain for those who follow it.
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i]->next = i + 1 < keys.size() ? keys[i + 1] : nullptr;
    envelope.record.firstKey = keys.empty() ? nullptr : keys.front();
    envelope.record.keyCount = static_cast<int32_t>(keys.size());
    envelope.stale = false;
}

// Compares only the head and the count, so the test costs O(1) on each orderedKeys call.
bool indexMatchesChain(const HostEnvelope &envelope) {
    const auto &byTime = *envelope.byTime;
    const KeyRecord *first = byTime.empty() ? nullptr : byTime.begin()->second;
    return envelope.record.firstKey == first &&
           envelope.record.keyCount == static_cast<int32_t>(byTime.size());
}

void rebuildFromChain(HostEnvelope &envelope) {
    std::vector<KeyRecord *> chain;
    std::unordered_set<const KeyRecord *> seen;
    // The chain is collected before anything is changed, because insertKey rewrites next and
    // firstKey. seen keeps a pointer from entering twice, so a chain that loops back ends there
    // and no key is inserted, or freed, twice.
    for (KeyRecord *key = envelope.record.firstKey;
         key != nullptr && chain.size() < chainBound && seen.insert(key).second; key = key->next)
        chain.push_back(key);
    envelope.byTime->clear();
    for (KeyRecord *key : chain) {
        key->next = nullptr;
        // insertKey frees keys with reals that are not finite, and of two keys at one time the
        // later in the chain wins.
        insertKey(envelope, key);
    }
    relink(envelope);
}

} // namespace

namespace {

void freeEnvelope(HostEnvelope *envelope) {
    // Brings keys up to date first, since freeKeys frees just what that vector lists. byTime must
    // not be null here.
    orderedKeys(*envelope);
    freeKeys(envelope->keys);
    delete envelope->byTime;
    delete envelope;
}

} // namespace

Store::~Store() {
    for (const void *handle : live_)
        freeEnvelope(static_cast<HostEnvelope *>(const_cast<void *>(handle)));
}

HostEnvelope *Store::newEnvelope() {
    auto *envelope = new (std::nothrow) HostEnvelope{};
    if (envelope == nullptr) return nullptr;
    envelope->byTime = new (std::nothrow) std::map<double, KeyRecord *>();
    // freeEnvelope reads byTime, so without a map the envelope is deleted directly.
    if (envelope->byTime == nullptr) {
        delete envelope;
        return nullptr;
    }
    try {
        live_.insert(envelope);
    } catch (const std::bad_alloc &) {
        freeEnvelope(envelope);
        return nullptr;
    }
    return envelope;
}

void Store::deleteEnvelope(HostEnvelope *envelope) {
    if (envelope == nullptr) return;
    live_.erase(envelope);
    freeEnvelope(envelope);
}

HostEnvelope *Store::liveEnvelope(const void *handle) const {
    if (handle == nullptr || live_.count(handle) == 0) return nullptr;
    return static_cast<HostEnvelope *>(const_cast<void *>(handle));
}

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
    auto &byTime = *envelope.byTime;
    // With keys at 0, 1 and 2, a key at 1.5 finds the place of 2, which then serves as the
    // insertion hint, while a key at 1 finds its equal and takes over that entry.
    auto place = byTime.lower_bound(key->keyReal1);
    KeyRecord *replaced = nullptr;
    if (place != byTime.end() && place->first == key->keyReal1) {
        replaced = place->second;
        place->second = key;
    } else {
        try {
            // Should this throw, map and chain are still as they were; only the new key is freed.
            place = byTime.emplace_hint(place, key->keyReal1, key);
        } catch (const std::bad_alloc &) {
            std::free(key);
            return false;
        }
    }
    // Mend the chain around the key: its successor, then its predecessor or the head.
    const auto after = std::next(place);
    // For the key at 1.5, next becomes the key at 2 and the key at 1 is pointed at the new one.
    // The same two steps also unhook a replaced key, whose neighbours still have to be redirected.
    key->next = after == byTime.end() ? nullptr : after->second;
    if (place == byTime.begin())
        envelope.record.firstKey = key;
    else
        std::prev(place)->second->next = key;
    envelope.record.keyCount = static_cast<int32_t>(byTime.size());
    envelope.stale = true;
    // Freed last, once neither the map nor the chain refers to it; free does nothing on null.
    std::free(replaced);
    return true;
}

// The list passed in must not be envelope.keys itself, which freeKeys empties before the loop
// reads it.
void replaceKeys(HostEnvelope &envelope, const std::vector<KeyRecord *> &keys) {
    orderedKeys(envelope);
    freeKeys(envelope.keys);
    envelope.byTime->clear();
    // Strictly increasing times make the end the right hint for each key; one with a time already
    // present would not be entered.
    for (KeyRecord *key : keys)
        envelope.byTime->emplace_hint(envelope.byTime->end(), key->keyReal1, key);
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
    if (!indexMatchesChain(envelope))
        rebuildFromChain(envelope);
    else if (envelope.stale)
        relink(envelope);
    return envelope.keys;
}

} // namespace tintaro::host::envelopes
