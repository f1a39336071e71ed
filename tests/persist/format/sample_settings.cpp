/*
 * Builds settings whose values follow from small seeds by plain arithmetic, so that tests can make
 * the same data again and tell fields, keys and slots apart. patternKey and sampleEnvelope make
 * the parts, sampleSettings puts them over the defaults, and oddSettings then applies one entry of
 * a table of functions that write out-of-range values. The combined case runs through that same
 * table, so a new entry joins it without further work. Nothing here is random, and the only
 * lasting state is the list of cases, built once.
 */
#include "tests/persist/format/sample_settings.h"

#include <bit>
#include <climits>
#include <limits>

namespace tintaro::test {

// Positions are reduced modulo 101 to stay in 0..100: seed 1, s 2, j 3 gives 7 + 26 + 51 = 84. In
// the colors, s * 18 + j * 3 + c counts through the 216 bytes of a key, so none repeats within a
// key even after the wrap to 8 bits.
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

// With seed 3 the key k = 2 becomes {2, 4.0, 28.0, 0.5, -0.25, 32}. The fractions are exact in
// binary, so tests may compare them with ==. The second field rises by 0.5 from key to key.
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
    // The defaults already bring one key, which would otherwise come on top of keyCount.
    settings.keys.clear();
    for (int k = 0; k < keyCount; ++k)
        settings.keys.push_back(patternKey(k));
    // The counts go by position in the list, not by slot number: {0, 3, 18} gives slot 0 no key,
    // slot 3 one and slot 18 three, and a fourth slot would start again at none.
    static const int envelopeKeyCounts[] = {0, 1, 3};
    int next = 0;
    for (int slot : envelopeSlots) {
        // The seed is slot + 1, so slot 0 does not get an envelope whose words are built from
        // zero.
        settings.envelopes[slot] = sampleEnvelope(envelopeKeyCounts[next % 3], slot + 1);
        ++next;
    }
    return settings;
}

namespace {

// Both have all exponent bits set and a nonzero fraction. The first also carries the sign, the
// quiet bit and a payload; the second leaves the quiet bit clear. A path that normalizes NaNs
// changes these bits, one that copies bytes does not.
constexpr double quietNanWithPayload = std::bit_cast<double>(uint64_t{0xfff8'0000'dead'beef});
constexpr double signallingNan = std::bit_cast<double>(uint64_t{0x7ff0'0000'0000'0001});

void oddLinkRole(SettingsData &s) { s.linkRole = 2; }
void oddLinkRoleTop(SettingsData &s) { s.linkRole = 255; }
void oddSourceChannels(SettingsData &s) {
    s.sourceChannel[0] = 6, s.sourceChannel[3] = 200, s.sourceChannel[5] = 255;
}
void oddModes(SettingsData &s) {
    s.compositeMode[0] = 13, s.compositeMode[2] = 128, s.compositeMode[5] = 255;
}
void oddOpacities(SettingsData &s) {
    s.textureOpacity[0] = -1, s.textureOpacity[1] = INT32_MIN, s.textureOpacity[5] = INT32_MAX;
    s.edgeOpacity[0] = 101, s.edgeOpacity[2] = INT32_MIN, s.edgeOpacity[4] = -100;
}
// 257 has a low byte of 1, so code that narrowed the field to a byte would take it for a plain 1.
void oddEdgeInvert(SettingsData &s) {
    s.edgeInvert[0] = 2, s.edgeInvert[1] = -1, s.edgeInvert[4] = INT32_MIN,
    s.edgeInvert[5] = 256 + 1;
}
// These need a comparison of bytes: -0.0 equals 0.0 under ==, and a NaN does not even equal
// itself.
void oddThresholds(SettingsData &s) {
    s.edgeThreshold[0] = -0.0;
    s.edgeThreshold[1] = quietNanWithPayload;
    s.edgeThreshold[2] = signallingNan;
    s.edgeThreshold[3] = std::numeric_limits<double>::infinity();
    s.edgeThreshold[4] = -std::numeric_limits<double>::denorm_min();
    s.edgeThreshold[5] = -std::numeric_limits<double>::max();
}
void oddDynamicMorph(SettingsData &s) { s.dynamicMorph = 2; }
void oddDynamicMorphLow(SettingsData &s) { s.dynamicMorph = INT32_MIN; }
// Reaches keys[2], so the settings must hold at least three keys; oddActiveFlags needs the same.
void oddPositions(SettingsData &s) {
    s.keys[0].positions[0][0] = 101, s.keys[1].positions[6][3] = 200;
    s.keys[2].positions[11][5] = 255;
}
void oddActiveFlags(SettingsData &s) {
    s.keys[0].active[0][1] = 2, s.keys[1].active[5][0] = 128, s.keys[2].active[11][5] = 255;
}
void oddBlendedKey(SettingsData &s) {
    s.blendedKey.positions[3][2] = 255, s.blendedKey.active[0][0] = 7;
    s.blendedKey.active[11][5] = 255;
}

const OddValues singleCases[] = {
    {"linkRole 2", oddLinkRole},
    {"linkRole 255", oddLinkRoleTop},
    {"sourceChannel 6, 200, 255", oddSourceChannels},
    {"compositeMode 13, 128, 255", oddModes},
    {"opacities negative, above 100, at the int32 ends", oddOpacities},
    {"edgeInvert 2, -1, INT32_MIN, 257", oddEdgeInvert},
    {"edgeThreshold -0, NaNs, infinity, denormal, -max", oddThresholds},
    {"dynamicMorph 2", oddDynamicMorph},
    {"dynamicMorph INT32_MIN", oddDynamicMorphLow},
    {"key positions 101, 200, 255", oddPositions},
    {"key active flags 2, 128, 255", oddActiveFlags},
    {"blendedKey position 255, active 7 and 255", oddBlendedKey},
};

// Goes through singleCases and not oddValueCases(), whose last entry is this function. Where two
// cases set the same field the later one stays, so linkRole ends as 255 and dynamicMorph as
// INT32_MIN.
void allOddValues(SettingsData &s) {
    for (const OddValues &c : singleCases)
        c.apply(s);
}

} // namespace

// The list is built at the first call and lives until the program ends, so callers may keep
// references into it.
const std::vector<OddValues> &oddValueCases() {
    static const std::vector<OddValues> cases = [] {
        std::vector<OddValues> all(std::begin(singleCases), std::end(singleCases));
        all.push_back({"all of them at once", allOddValues});
        return all;
    }();
    return cases;
}

SettingsData oddSettings(const OddValues &c, const std::vector<int> &envelopeSlots) {
    // Three keys are the least that the cases for positions and active flags can work on.
    SettingsData settings = sampleSettings(3, envelopeSlots);
    settings.version = currentVersion;
    c.apply(settings);
    return settings;
}

} // namespace tintaro::test
