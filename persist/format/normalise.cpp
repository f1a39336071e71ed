/*
 * Clamps or resets out-of-range settings in place. normaliseSettings applies normaliseKey to
 * blendedKey and then to each stored key, and running it a second time changes nothing more.
 */
#include "persist/format/normalise.h"

namespace tintaro::format {

void normaliseKey(MorphKey &key) {
    for (int s = 0; s < spectrumCount; ++s) {
        for (int j = 0; j < pointCount; ++j) {
            if (key.positions[s][j] > 100) key.positions[s][j] = 100;
            if (key.active[s][j] != 1) key.active[s][j] = 0;
        }
    }
}

void normaliseSettings(SettingsData &settings) {
    if (settings.linkRole > roleSlave) settings.linkRole = roleSlave;
    for (int i = 0; i < channelCount; ++i) {
        // With six channels, a stored 9 in entry 2 becomes 2, while a stored 5 stays as it is.
        if (settings.sourceChannel[i] >= channelCount)
            settings.sourceChannel[i] = static_cast<uint8_t>(i);
        if (settings.compositeMode[i] >= compositeModeCount) settings.compositeMode[i] = modeNormal;
        if (settings.edgeInvert[i] != 1) settings.edgeInvert[i] = 0;
    }
    if (settings.dynamicMorph != 0) settings.dynamicMorph = 1;
    normaliseKey(settings.blendedKey);
    for (MorphKey &key : settings.keys)
        normaliseKey(key);
}

} // namespace tintaro::format
