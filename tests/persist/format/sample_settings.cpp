#include "tests/persist/format/sample_settings.h"

namespace tintaro::testing {

MorphKey patternKey(int seed) {
    MorphKey key{};
    for (int s = 0; s < spectrumCount; ++s) {
        for (int j = 0; j < pointCount; ++j) {
            key.positions[s][j] = static_cast<uint8_t>((seed * 7 + s * 13 + j * 17) % 101);
            for (int c = 0; c < 3; ++c)
                key.colors[s][j][c] = static_cast<uint8_t>(seed * 31 + s * 18 + j * 3 + c);
            key.active[s][j] = static_cast<uint8_t>((seed + s + j) % 2);
        }
    }
    return key;
}

EnvelopeData sampleEnvelope(int keyCount, int seed) {
    EnvelopeData envelope{seed % 3, (seed + 1) % 3, seed * 11, {}};
    for (int k = 0; k < keyCount; ++k) {
        envelope.keys.push_back(
            {k % 3, 0.5 * k + seed, 10.0 * seed - k, 0.25 * k, -0.125 * k, seed * 10 + k});
    }
    return envelope;
}

SettingsData sampleSettings(int keyCount, const std::vector<int> &envelopeSlots) {
    SettingsData settings = defaultSettings();
    settings.linkRole = roleSlave;
    for (int i = 0; i < channelCount; ++i) {
        settings.sourceChannel[i] = static_cast<uint8_t>(5 - i);
        settings.compositeMode[i] = static_cast<uint8_t>(i * 2 + 1);
        settings.textureOpacity[i] = 10 + i;
        settings.edgeInvert[i] = i % 2;
        settings.edgeOpacity[i] = 90 - i;
        settings.edgeThreshold[i] = 0.125 * i;
    }
    settings.blendedKey = patternKey(99);
    settings.dynamicMorph = 0;
    settings.keys.clear();
    for (int k = 0; k < keyCount; ++k)
        settings.keys.push_back(patternKey(k));
    static const int envelopeKeyCounts[] = {0, 1, 3};
    int next = 0;
    for (int slot : envelopeSlots) {
        settings.envelopes[slot] = sampleEnvelope(envelopeKeyCounts[next % 3], slot + 1);
        ++next;
    }
    return settings;
}

} // namespace tintaro::testing
