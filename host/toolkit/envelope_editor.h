// The host's interactive envelope editor, built on the toolkit.
//
// A modal panel titled with the descriptor's title: a graph of the curve
// over time with the keys as handles (click selects, drag moves, a double
// click on empty ground adds a key, Delete or the Delete Key button removes
// the selected key), fields for the selected key (time, value, shape,
// tension, continuity, bias) and for the whole envelope (behaviour before
// the first and after the last key). Bar buttons: OK, Cancel and Remove.
//
// The edits are made on a copy: OK gives them to the envelope and returns 1;
// Cancel returns envelopeEditRestore (0) and Remove envelopeEditRemove (-1),
// both leaving the envelope as it was (on Remove the caller destroys it).
#pragma once

#include <cstdint>
#include <vector>

#include "core/host_abi.h"
#include "host/services/envelope_service.h"

namespace tintaro::host::toolkit {

inline constexpr int32_t envelopeEditOk = envelopeEditKeep;

int32_t editEnvelope(void *envelope, EnvelopeDescriptor *descriptor);

// The edited copy: keys in strictly increasing time order.
struct EnvelopeDraft {
    std::vector<KeySpec> keys;
    int32_t preBehavior = envelopeBehaviorConstant, postBehavior = envelopeBehaviorConstant;
    int selected = -1;

    // The value at time, as the envelope service evaluates it.
    double valueAt(double time) const;
    // count values evenly from time `from` to `to`, both included.
    std::vector<double> valuesAt(double from, double to, int count) const;
    // Adds a key at time; -1 when a key is there already. Returns its index.
    int addKey(double time, double value);
    // Moves key index to time, keeping the order: false (and no change)
    // when another key has that time. Returns the key's new index in *moved.
    bool moveKey(int index, double time, int *moved);
    void removeKey(int index);
};

} // namespace tintaro::host::toolkit
