#include "host/scene/shader_block.h"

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
    for (const EnvelopeKeyData &k : data.keys) {
        KeyRecord *key = format::newKeyRecord(k);
        if (key == nullptr) return false;
        if (service.addKey(envelope, key) != 0) return false; // the service owns the key either way
    }
    return true;
}

// The envelope service's own saved bytes for one envelope.
Result<std::vector<uint8_t>> envelopeBytes(const EnvelopeData &data) {
    const EnvelopeService &service = envelopeService();
    int32_t word = 0;
    void *envelope = service.create(&word);
    if (envelope == nullptr) return failure("the envelope service could not create an envelope");
    auto *record = static_cast<EnvelopeRecord *>(envelope);
    record->envWord1 = data.envWord1;
    record->envWord2 = data.envWord2;
    record->envWord3 = data.envWord3;
    Result<std::vector<uint8_t>> saved = failure("the envelope service refused an envelope key");
    if (addKeys(service, envelope, data)) {
        MemorySaveState memory;
        const SaveState state = memory.state();
        if (service.save(envelope, &state) == 0)
            saved = memory.bytes();
        else
            saved = failure("the envelope service could not save an envelope");
    }
    service.destroy(envelope);
    return saved;
}

} // namespace

Result<std::vector<uint8_t>> settingsBlock(const SettingsData &settings) {
    std::array<std::vector<uint8_t>, envelopeSlotCount> saved;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (!settings.envelopes[i]) continue;
        Result<std::vector<uint8_t>> bytes = envelopeBytes(*settings.envelopes[i]);
        if (!bytes) return bytes.error();
        saved[i] = std::move(bytes).value();
    }
    return format::encodeBlock(settings, saved);
}

} // namespace tintaro::host
