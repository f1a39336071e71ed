// The stand-in host's envelope records and their keys.
//
// A handle given to the module points at `record`, the first member of a
// HostEnvelope. Beside the record's firstKey/next chain, which the module
// follows directly, `byTime` holds the same keys by time, so that a key is
// inserted in O(log n) and the chain mended around it; `keys`, the same keys
// sorted for evaluation to search, is rebuilt once after a batch of inserts.
// Every change goes through these functions, which keep the chain, keyCount,
// `byTime` and (once asked for) `keys` in step.
#pragma once

#include <cstddef>
#include <map>
#include <unordered_set>
#include <vector>

#include "core/host_abi.h"

namespace tintaro::host::envelopes {

struct HostEnvelope {
    EnvelopeRecord record; // first: the handle points here
    // Every key, by time; owned (a plain pointer keeps the record standard-layout).
    std::map<double, KeyRecord *> *byTime;
    std::vector<KeyRecord *> keys; // time order, strictly increasing; stale while `stale`
    bool stale = false;
};

// The envelopes one host has handed out, so that a handle it did not make
// (or has destroyed) is told apart from a live one.
class Store {
  public:
    Store() = default;
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;
    ~Store(); // frees the envelopes still live

    // A new envelope without keys, registered as live; null when memory runs out.
    HostEnvelope *newEnvelope();
    // Frees the keys (with free) and the envelope, and forgets the handle.
    void deleteEnvelope(HostEnvelope *envelope);
    // The live envelope that handle points at, or null for an unknown handle.
    HostEnvelope *liveEnvelope(const void *handle) const;
    std::size_t liveCount() const { return live_.size(); }

  private:
    std::unordered_set<const void *> live_;
};

// The envelope behind a handle that its store has found live, as an editor
// is given one (Envelopes::edit looks first).
inline HostEnvelope &envelopeAt(void *handle) { return *static_cast<HostEnvelope *>(handle); }

// True when every real of the key is finite, as stored keys must be.
bool acceptableKey(const KeyRecord &key);
// Takes ownership of key (calloc'ed, keyRecordSize bytes) and inserts it in
// time order in O(log n); a key at the time of an existing key replaces that key, which
// is freed. A null or unacceptable key is refused (and freed): false.
bool insertKey(HostEnvelope &envelope, KeyRecord *key);
// Frees the envelope's keys and adopts `keys`, which must be acceptable and
// in strictly increasing time order.
void replaceKeys(HostEnvelope &envelope, const std::vector<KeyRecord *> &keys);
// A calloc'ed copy of key with next null, or null when memory runs out.
KeyRecord *duplicateKey(const KeyRecord &key);
// Frees every key of the list and empties it.
void freeKeys(std::vector<KeyRecord *> &keys);
// The keys in time order. Should the record's chain have been changed behind
// the service's back, the index is rebuilt from the chain first.
const std::vector<KeyRecord *> &orderedKeys(HostEnvelope &envelope);

} // namespace tintaro::host::envelopes
