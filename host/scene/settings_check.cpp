/*
 * Tests settings against the limits they must meet before they become a data block. checkSettings
 * bounds the morph key count, then passes each filled envelope slot to a helper that bounds the
 * number of keys, tests the reals of each key and looks for two keys at one time. The first
 * problem found ends the check, and envelope messages start with the slot's label.
 */
#include "host/scene/settings_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "host/scene/names.h"

namespace tintaro::host {
namespace {

std::string number(double value) {
    // Six significant digits are enough for a message but not exact: 0.12345678 prints as
    // 0.123457.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

Result<void> checkEnvelope(const EnvelopeData &envelope, std::size_t slot) {
    const std::string label = envelopeLabel(slot);
    if (envelope.keys.size() > maxEnvelopeKeys)
        return failure(label + ": " + std::to_string(envelope.keys.size()) + " keys, at most " +
                       std::to_string(maxEnvelopeKeys));
    // Each time carries its key's index, because sorting loses the stored order and the message
    // must name keys by their place in the settings.
    std::vector<std::pair<double, std::size_t>> times;
    times.reserve(envelope.keys.size());
    for (std::size_t k = 0; k < envelope.keys.size(); ++k) {
        const std::string problem = keyProblem(envelope.keys[k]);
        if (!problem.empty()) {
            std::string text = label + " key " + std::to_string(k);
            text += ": ";
            text += problem;
            return failure(text);
        }
        times.emplace_back(envelope.keys[k].keyReal1, k);
    }
    // Equal times end up side by side, so comparing neighbours finds them. Times 0, 5, 0 sort to
    // (0, key 0), (0, key 2), (5, key 1), and key 2 is reported. The loop above has already
    // refused NaN, which would break the ordering.
    std::sort(times.begin(), times.end());
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (times[i].first == times[i - 1].first)
            return failure(label + " key " + std::to_string(times[i].second) + ": time " +
                           number(times[i].first) + " is the time of key " +
                           std::to_string(times[i - 1].second) + " (one would be lost)");
    }
    return {};
}

} // namespace

std::string keyProblem(const EnvelopeKeyData &key) {
    const std::pair<const char *, double> reals[] = {{"time", key.keyReal1},
                                                     {"value", key.keyReal2},
                                                     {"tension", key.keyReal3},
                                                     {"continuity", key.keyReal4}};
    for (const auto &[name, value] : reals) {
        if (!std::isfinite(value))
            return std::string(name) + " is " + number(value) + " (keys need finite numbers)";
    }
    return {};
}

std::string envelopeLabel(std::size_t slot) {
    const EnvelopeGroup group = envelopeSlotGroup(static_cast<int>(slot));
    if (group == groupMorph) return "morphEnvelope";
    // The channel is the remainder because slots run through all channels within one group before
    // the next group starts.
    return std::string("channel ") + names::channels[slot % channelCount] + " " +
           names::channelEnvelopes[group];
}

Result<void> checkSettings(const SettingsData &settings) {
    if (settings.keys.empty() || settings.keys.size() > static_cast<std::size_t>(maxMorphKeys))
        return failure(std::to_string(settings.keys.size()) + " morph keys (1 to " +
                       std::to_string(maxMorphKeys) + " needed)");
    for (std::size_t slot = 0; slot < settings.envelopes.size(); ++slot) {
        if (!settings.envelopes[slot]) continue;
        if (Result<void> checked = checkEnvelope(*settings.envelopes[slot], slot); !checked)
            return checked;
    }
    return {};
}

} // namespace tintaro::host
