#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "core/services.h"
#include "host/services/envelope_service.h"

namespace tintaro::fuzz {

void fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

const SettingsData &occupiedSettings() {
    static const SettingsData settings = [] {
        SettingsData s = defaultSettings();
        s.keys.push_back(s.keys[0]);
        s.envelopes[1] = EnvelopeData{0, 0, 0, {{0, 0.0, 50.0, 0, 0, 0}}};
        s.envelopes[18] =
            EnvelopeData{1, 2, 0, {{1, 0.0, 0.0, 0, 0, 0}, {1, 1.0, 1.0, 0, 0, 0}}};
        return s;
    }();
    return settings;
}

void useHostServices() { services.envelopes = &host::envelopeService(); }

namespace {

void requireKeyInRange(const MorphKey &key) {
    for (int s = 0; s < spectrumCount; ++s) {
        for (int j = 0; j < pointCount; ++j) {
            require(key.positions[s][j] <= 100, "position above 100");
            require(key.active[s][j] <= 1, "active flag other than 0 or 1");
        }
    }
}

} // namespace

void requireInvariants(const ShaderInstance &record) {
    require(record.version == currentVersion, "version not 210");
    require(record.morphKeyCount >= 1 && record.morphKeyCount <= maxMorphKeys,
            "key count outside 1..1024");
    for (int i = 0; i < record.morphKeyCount; ++i) {
        require(record.morphKeys[i] != nullptr, "missing key");
        requireKeyInRange(*record.morphKeys[i]);
    }
    require(record.linkRole <= roleSlave, "linkRole above 1");
    require(record.dynamicMorph == 0 || record.dynamicMorph == 1, "dynamicMorph not 0 or 1");
    for (int i = 0; i < channelCount; ++i) {
        require(record.sourceChannel[i] < channelCount, "sourceChannel above 5");
        require(record.compositeMode[i] < compositeModeCount, "compositeMode above 12");
        require(record.edgeInvert[i] == 0 || record.edgeInvert[i] == 1, "edgeInvert not 0 or 1");
    }
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        const void *envelope = envelopeSlot(record, slot).envelope;
        require(envelope == nullptr || host::isLiveEnvelope(envelope),
                "slot holds a dead envelope");
    }
}

std::size_t liveEnvelopes() { return host::liveEnvelopeCount(); }

} // namespace tintaro::fuzz
