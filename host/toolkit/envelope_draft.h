// The envelope editor's working copy of an envelope: its keys and
// behaviours, changed by the editor and given to the envelope on OK.
#pragma once

#include <cstdint>
#include <vector>

#include "core/host_abi.h"
#include "host/services/envelope_service.h"

namespace tintaro::host::toolkit {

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
