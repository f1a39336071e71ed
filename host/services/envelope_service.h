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

#include "core/host_abi.h"

namespace tintaro::host {

// The service table; its functions stay valid for the whole process.
const EnvelopeService &envelopeService();

// What the host's editors return to keep the edits (any value but remove
// and restore keeps).
inline constexpr int32_t envelopeEditKeep = 1;

// The editor behind slot 7: gets the envelope handle and the descriptor and
// returns envelopeEditRemove, envelopeEditRestore or any other value (keep).
using EnvelopeEditor = std::function<int32_t(void *envelope, EnvelopeDescriptor *descriptor)>;
// Replaces the editor. With none (an empty function, as at start) edit
// changes nothing and returns envelopeEditKeep.
void setEnvelopeEditor(EnvelopeEditor editor);

// The number of envelopes created and not yet destroyed, and whether handle is one.
std::size_t liveEnvelopeCount();
bool isLiveEnvelope(const void *handle);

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
// Adds a key made from spec to envelope through the service. 0 done.
int32_t addKey(void *envelope, const KeySpec &spec);

} // namespace tintaro::host
