/*
 * Builds the starting values of an instance as plain data, with defaultMorphKey supplying the
 * single key that defaultSettings stores.
 */
#include "persist/settings_data.h"

namespace tintaro::format {

MorphKey defaultMorphKey() {
    static constexpr uint8_t positions[pointCount] = {100, 80, 60, 40, 20, 0};
    MorphKey key{};
    for (int s = 0; s < spectrumCount; ++s) {
        for (int j = 0; j < pointCount; ++j) {
            key.positions[s][j] = positions[j];
            // Each spectrum starts white at point 0 and black elsewhere, so for spectrum 0 it is
            // enough to clear two components for red and set one for blue.
            const uint8_t grey = j == 0 ? 255 : 0;
            key.colors[s][j][0] = key.colors[s][j][1] = key.colors[s][j][2] = grey;
        }
    }
    key.colors[0][0][1] = key.colors[0][0][2] = 0; // point 0: red
    key.colors[0][5][2] = 255;                     // point 5: blue
    // The other flags stay 0 from the initializer, so with this key channelFlags finds only
    // channel 0 in use and returns 3 unless disabled.
    key.active[0][0] = key.active[0][5] = 1;
    return key;
}

SettingsData defaultSettings() {
    SettingsData settings{};
    settings.version = currentVersion;
    settings.linkRole = roleMaster;
    for (int i = 0; i < channelCount; ++i) {
        settings.sourceChannel[i] = static_cast<uint8_t>(i);
        settings.compositeMode[i] = modeNormal;
        settings.textureOpacity[i] = 100;
        settings.edgeInvert[i] = 0;
        settings.edgeOpacity[i] = 100;
        settings.edgeThreshold[i] = 1.0;
    }
    settings.dynamicMorph = 1;
    settings.keys.push_back(defaultMorphKey());
    return settings;
}

} // namespace tintaro::format
