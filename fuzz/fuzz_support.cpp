/*
 * Gives the fuzz targets their host side: it points `services.envelopes` at one of three tables
 * and supplies the settings, byte images and checks that the targets compare against. One table is
 * the host's own, one is a copy of it that logs each load, and one merely keeps key chains as they
 * were added. Liveness checks and counts ask the registry behind the installed table, so a target
 * has to choose its table before it makes envelopes and keep it until they are destroyed.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "core/services.h"
#include "host/services/host_services.h"
#include "host/services/memory_state.h"

namespace tintaro::fuzz {

void fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// Two keys, and envelopes at slot 1 (texture opacity of channel 1) and slot 18 (3 * 6 + 1 - 1, the
// morph envelope), so that a load has old keys and envelopes to replace or preserve.
const SettingsData &occupiedSettings() {
    static const SettingsData settings = [] {
        SettingsData s = defaultSettings();
        s.keys.push_back(s.keys[0]);
        s.envelopes[1] = EnvelopeData{0, 0, 0, {{0, 0.0, 50.0, 0, 0, 0}}};
        s.envelopes[18] = EnvelopeData{1, 2, 0, {{1, 0.0, 0.0, 0, 0, 0}, {1, 1.0, 1.0, 0, 0, 0}}};
        return s;
    }();
    return settings;
}

host::HostServices &fuzzHost() {
    static auto *made = new host::HostServices(); // never destroyed: instances outlive exit
    if (host::boundHost() != made) host::enterWith(*made);
    return *made;
}

namespace {

// The stand-in host's table, with fuzzHost() bound.
const EnvelopeService &host() {
    fuzzHost();
    return host::envelopeService();
}

// The recording service.

std::vector<EnvelopeLoad> loads;

// Measures what the host's load took as the difference in stream position, so `userData` must be a
// `host::MemoryLoadState`. The caller is told 1 even if the host answered otherwise; the real
// answer is kept only in `loads`.
int32_t recordingLoad(void *envelope, const LoadState *state) {
    const auto &memory = *static_cast<const host::MemoryLoadState *>(state->userData);
    const std::size_t before = memory.position();
    const int32_t result = host().load(envelope, state);
    loads.push_back({memory.position() - before, result});
    return 1;
}

const EnvelopeService recording = [] {
    EnvelopeService service = host();
    service.load = recordingLoad;
    return service;
}();

// The verbatim service: a key chain in the order added, nothing else.

std::unordered_set<const void *> verbatimLive;
// Each envelope's last key, so that adding a key does not walk the chain:
// thousands of keys would make every load quadratic.
std::unordered_map<const void *, KeyRecord *> verbatimTails;

void freeKeys(EnvelopeRecord &record) {
    // Drops the cached tail along with the keys it points into; a later add would otherwise link
    // through freed memory.
    verbatimTails.erase(&record);
    for (KeyRecord *key = record.firstKey; key != nullptr;) {
        KeyRecord *next = key->next;
        std::free(key);
        key = next;
    }
    record.firstKey = nullptr;
    record.keyCount = 0;
}

void *verbatimCreate(int32_t *) {
    auto *record = static_cast<EnvelopeRecord *>(std::calloc(1, sizeof(EnvelopeRecord)));
    if (record != nullptr) verbatimLive.insert(record);
    return record;
}

// Erasing from the live set comes first, so null, an unknown pointer or a second destroy does
// nothing.
void verbatimDestroy(void *envelope) {
    if (verbatimLive.erase(envelope) == 0) return;
    freeKeys(*static_cast<EnvelopeRecord *>(envelope));
    std::free(envelope);
}

// Takes over `key`, which `freeKeys` later passes to `std::free`, so it must come from `malloc` or
// its kin. Its `next` is overwritten: keys are added singly, not as a chain.
int32_t verbatimAddKey(void *envelope, KeyRecord *key) {
    auto &record = *static_cast<EnvelopeRecord *>(envelope);
    KeyRecord *&tail = verbatimTails[envelope];
    if (record.firstKey == nullptr) tail = nullptr;
    key->next = nullptr;
    (tail == nullptr ? record.firstKey : tail->next) = key;
    tail = key;
    ++record.keyCount;
    return 1;
}

// The two envelopes must differ, since the destination's keys are freed before the source's are
// read. `keyCount` is not copied because each `verbatimAddKey` counts its key.
void verbatimCopy(void *source, void *destination) {
    const auto &from = *static_cast<const EnvelopeRecord *>(source);
    auto &to = *static_cast<EnvelopeRecord *>(destination);
    freeKeys(to);
    for (const KeyRecord *key = from.firstKey; key != nullptr; key = key->next) {
        auto *copy = static_cast<KeyRecord *>(std::malloc(keyRecordSize));
        if (copy == nullptr) fail("out of memory copying an envelope");
        *copy = *key;
        verbatimAddKey(&to, copy);
    }
    to.envWord1 = from.envWord1, to.envWord2 = from.envWord2, to.envWord3 = from.envWord3;
}

int32_t verbatimEvaluate(void *, double, double *value) {
    *value = 0;
    return 0;
}

int32_t verbatimEdit(void *, EnvelopeDescriptor *) { return 1; }
int32_t verbatimLoad(void *, const LoadState *) { fail("the verbatim service has no data format"); }
int32_t verbatimSave(void *, const SaveState *) { fail("the verbatim service has no data format"); }

const EnvelopeService verbatim = {
    nullptr,          verbatimCreate, verbatimDestroy, verbatimCopy, nullptr, nullptr,
    verbatimEvaluate, verbatimEdit,   verbatimLoad,    verbatimSave, nullptr, verbatimAddKey,
};

// Envelopes made through the recording table live in the host's registry, so only the verbatim
// table needs its own set.
bool isLive(const void *envelope) {
    return services.envelopes == &verbatim ? verbatimLive.count(envelope) != 0
                                           : fuzzHost().envelopes.isLive(envelope);
}

} // namespace

void useHostServices() { services.envelopes = &host(); }

void useRecordingHostServices() {
    services.envelopes = &recording;
    // The log then covers one run, letting a target match its entries in order to the envelopes
    // present in a block.
    loads.clear();
}

const std::vector<EnvelopeLoad> &envelopeLoads() { return loads; }

const std::vector<uint8_t> &emptyEnvelopeBytes() {
    static const std::vector<uint8_t> bytes = [] {
        int32_t word = 0;
        // Goes through `host()` rather than the installed table, so the result is the same
        // whichever table is in use.
        void *envelope = host().create(&word);
        host::MemorySaveState out;
        const SaveState state = out.state();
        host().save(envelope, &state);
        host().destroy(envelope);
        return out.bytes();
    }();
    return bytes;
}

void useVerbatimServices() { services.envelopes = &verbatim; }

void requireInvariants(const ShaderInstance &record) {
    require(record.settings.version == currentVersion, "version not 210");
    // Checked before the loop below uses the count as its bound.
    require(record.settings.morphKeyCount >= 1 && record.settings.morphKeyCount <= maxMorphKeys,
            "key count outside 1..1024");
    for (int i = 0; i < record.settings.morphKeyCount; ++i)
        require(record.settings.morphKeys[i] != nullptr, "missing key");
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        const void *envelope = record.settings.envelopes[slot].envelope;
        require(envelope == nullptr || isLive(envelope), "slot holds a dead envelope");
    }
}

std::size_t liveEnvelopes() {
    return services.envelopes == &verbatim ? verbatimLive.size() : fuzzHost().envelopes.liveCount();
}

} // namespace tintaro::fuzz
