/*
 * Builds a data block by having the envelope service save each envelope and passing those bytes to
 * the block encoder along with the settings. settingsBlock goes slot by slot, envelopeBytes takes
 * one envelope through creation, filling, saving and destruction, and addKeys supplies its keys.
 * The first envelope failure ends the work.
 */
#include "host/renderer/shader_block.h"

#include <array>

#include "core/host_abi.h"
#include "core/settings_model.h"
#include "host/services/envelope_service.h"
#include "host/services/memory_state.h"
#include "persist/format/block_format.h"
#include "persist/format/key_record.h"

namespace tintaro::host {
namespace {

// Adds every key of data to the envelope; false when the service refuses one.
bool addKeys(const EnvelopeService &service, void *envelope, const EnvelopeData &data) {
    // A refusal halfway leaves the earlier keys in the envelope; the caller then destroys it
    // without saving.
    for (const EnvelopeKeyData &k : data.keys) {
        KeyRecord *key = format::newKeyRecord(k);
        if (key == nullptr) return false;
        if (service.addKey(envelope, key) != 0) return false; // the service owns the key either way
    }
    return true;
}

// The envelope service's own saved bytes for one envelope.
bool envelopeBytes(const EnvelopeData &data, std::vector<uint8_t> &out,
                   std::string &error) {
    const EnvelopeService &service = envelopeService();
    int32_t word = 0;
    void *envelope = service.create(&word);
    if (envelope == nullptr) {
        error = "the envelope service could not create an envelope";
        return false;
    }
    // The handle is used as an EnvelopeRecord to set the three words directly, which has to happen
    // before save.
    auto *record = static_cast<EnvelopeRecord *>(envelope);
    record->envWord1 = data.envWord1;
    record->envWord2 = data.envWord2;
    record->envWord3 = data.envWord3;
    bool saved = false;
    if (addKeys(service, envelope, data)) {
        MemorySaveState memory;
        const SaveState state = memory.state();
        saved = service.save(envelope, &state) == 0;
        if (saved)
            out = memory.bytes();
        else
            error = "the envelope service could not save an envelope";
    } else {
        error = "the envelope service refused an envelope key";
    }
    // Success, a refused key and a failed save all pass through here, so the envelope is released
    // on each path.
    service.destroy(envelope);
    return saved;
}

} // namespace

std::vector<uint8_t> settingsBlock(const SettingsData &settings, std::string &error) {
    std::array<std::vector<uint8_t>, envelopeSlotCount> saved;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // A slot without an envelope keeps an empty byte vector, so saved[i] still belongs to
        // settings.envelopes[i].
        if (settings.envelopes[i] && !envelopeBytes(*settings.envelopes[i], saved[i], error))
            return {};
    }
    return format::encodeBlock(settings, saved);
}

} // namespace tintaro::host
