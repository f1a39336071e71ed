/*
 * Keeps the envelope editor's keys sorted while they are added, moved and removed, and computes
 * curve values from them. Evaluation rebuilds temporary key records from the specs and hands them
 * to the envelope service's evaluator, so the draft is drawn by the same rules as a real envelope.
 * The edits use binary search, which holds up just as long as key times stay strictly increasing.
 */
#include "host/toolkit/envelope_draft.h"

#include <algorithm>
#include <cmath>

#include "host/services/envelope_curve.h"

namespace tintaro::host::toolkit {

namespace {

KeyRecord recordOf(const KeySpec &spec) {
    KeyRecord record{};
    record.keyReal1 = spec.time;
    record.keyReal2 = spec.value;
    record.keyReal3 = spec.tension;
    record.keyReal4 = spec.continuity;
    record.keyWord1 = spec.shape;
    record.keyWord2 = spec.bias;
    return record;
}

} // namespace

double EnvelopeDraft::valueAt(double time) const { return valuesAt(time, time, 1).front(); }

std::vector<double> EnvelopeDraft::valuesAt(double from, double to, int count) const {
    std::vector<KeyRecord> records;
    records.reserve(keys.size());
    for (const KeySpec &key : keys)
        records.push_back(recordOf(key));
    // Pointers are taken after all records are in place, because a growing vector would move them.
    std::vector<KeyRecord *> pointers;
    pointers.reserve(records.size());
    for (KeyRecord &record : records)
        pointers.push_back(&record);
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        // For 0 to 10 with count 5 this gives 0, 2.5, 5, 7.5 and 10. A count of 1 takes from
        // itself, which avoids dividing by zero.
        const double time = count > 1 ? from + (to - from) * i / (count - 1) : from;
        values.push_back(envelopes::evaluateKeys(pointers, preBehavior, postBehavior, time));
    }
    return values;
}

int EnvelopeDraft::addKey(double time, double value) {
    if (!std::isfinite(time) || !std::isfinite(value)) return -1;
    auto at = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const KeySpec &key, double t) { return key.time < t; });
    if (at != keys.end() && at->time == time) return -1;
    KeySpec key;
    key.time = time;
    key.value = value;
    const auto index = at - keys.begin(); // before the insert moves the keys
    keys.insert(at, key);
    return static_cast<int>(index);
}

bool EnvelopeDraft::moveKey(int index, double time, int *moved) {
    if (index < 0 || index >= static_cast<int>(keys.size()) || !std::isfinite(time)) return false;
    // Checked before anything is erased, so a refused move leaves the draft untouched.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (static_cast<int>(i) != index && keys[i].time == time) return false;
    KeySpec key = keys[static_cast<std::size_t>(index)];
    keys.erase(keys.begin() + index);
    key.time = time;
    // Searched after the erase, so the place is the final index: moving key 0 of times 1, 2, 3 to
    // 2.5 searches 2, 3 and yields 1. The caller must update selected from *moved.
    auto at = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const KeySpec &k, double t) { return k.time < t; });
    const auto place = at - keys.begin();
    keys.insert(at, key);
    *moved = static_cast<int>(place);
    return true;
}

void EnvelopeDraft::removeKey(int index) {
    if (index < 0 || index >= static_cast<int>(keys.size())) return;
    keys.erase(keys.begin() + index);
    // Removing a key before the selected one shifts it down, so the index follows the same key.
    if (selected == index)
        selected = -1;
    else if (selected > index)
        --selected;
}

} // namespace tintaro::host::toolkit
