// The stand-in host's "EnvelopeHandler": real envelopes of keys ordered by time.
//
// The nine fields the module stores in presets mean:
//   keyReal1  time in seconds               keyWord1  shape: envelopeShapeTcb (0),
//   keyReal2  value                                   envelopeShapeLinear (1),
//   keyReal3  tension (TCB)                           envelopeShapeStepped (2)
//   keyReal4  continuity (TCB)              keyWord2  bias (TCB) in hundredths
//   envWord1  behaviour before the first key, envWord2 after the last key:
//             envelopeBehaviorConstant (0), Repeat (1), Linear (2); other
//             values act as constant
//   envWord3  reserved, kept as stored
// The shape of a key governs the span that ends at it; see envelope_curve.h.
// An envelope without keys has the value 0. Evaluation is O(log n) in the keys.
//
// The module may read firstKey, keyCount, the next chain and the nine fields
// directly, and may write envWord1..3; keys change only through addKey,
// copy, load and edit. A key added at the time of an existing key replaces
// it. Keys whose reals are not all finite are refused.
//
// Calls on a handle that this service did not create, or has destroyed, do
// nothing (evaluate stores 0 and returns 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/host_abi.h"
#include "host/services/envelope_store.h"

namespace tintaro::host {

// What the host's editors return to keep the edits (any value but remove
// and restore keeps).
inline constexpr int32_t envelopeEditKeep = 1;

// The editor behind slot 7: gets the envelope handle and the descriptor and
// returns envelopeEditRemove, envelopeEditRestore or any other value (keep).
using EnvelopeEditor = std::function<int32_t(void *envelope, EnvelopeDescriptor *descriptor)>;

// The six stored fields of one key (the envelope's three words are its own).
struct KeySpec {
    double time = 0, value = 0, tension = 0, continuity = 0;
    int32_t shape = envelopeShapeTcb;
    int32_t bias = 0; // hundredths
};
// A key record made as the module makes one (calloc(1, keyRecordSize)) and
// filled from spec; null when memory runs out. The caller owns it until it
// hands it to addKey.
KeyRecord *newKeyRecord(const KeySpec &spec);

// One host's envelopes: the operations of the service's slots, on the
// envelopes this object made.
class Envelopes {
  public:
    void *create();                                               // slot 1
    void destroy(void *envelope);                                 // slot 2
    void copy(void *source, void *destination);                   // slot 3
    int32_t evaluate(void *envelope, double time, double *value); // slot 6
    int32_t edit(void *envelope, EnvelopeDescriptor *descriptor); // slot 7
    int32_t load(void *envelope, const LoadState *state);         // slot 8
    int32_t save(void *envelope, const SaveState *state);         // slot 9
    int32_t addKey(void *envelope, KeyRecord *key);               // slot 11
    // Adds a key made from spec. 0 done.
    int32_t addKey(void *envelope, const KeySpec &spec);

    // Replaces the editor. With none (an empty function, as at start) edit
    // changes nothing and returns envelopeEditKeep.
    void setEditor(EnvelopeEditor editor) { editor_ = std::move(editor); }

    // The number of envelopes created and not yet destroyed, and whether handle is one.
    std::size_t liveCount() const { return store_.liveCount(); }
    bool isLive(const void *handle) const { return store_.liveEnvelope(handle) != nullptr; }

  private:
    envelopes::Store store_;
    EnvelopeEditor editor_; // none until a front end that can show one installs it
};

} // namespace tintaro::host
