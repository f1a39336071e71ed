/*
 * Converts settings to the module's data block and back, leaving the bytes of each envelope to the
 * envelope service in both directions. On the way out the settings are checked, each present
 * envelope is rebuilt in a service and saved to memory, and the saved bytes go to the encoder by
 * slot. On the way back the plain settings are decoded first and the envelope entries after them
 * from the same source, so those two steps must keep their order. The service's envelopes are
 * temporary: each is destroyed once its bytes or fields have been taken.
 */
#include "host/scene/shader_block.h"

#include <array>
#include <optional>
#include <string>

#include "core/host_abi.h"
#include "core/settings_model.h"
#include "host/scene/settings_check.h"
#include "host/services/envelope_service.h"
#include "host/services/memory_state.h"
#include "persist/format/block_format.h"
#include "persist/format/key_record.h"

namespace tintaro::host {
namespace {

// Adds every key of data to the envelope; false when the service refuses one.
bool addKeys(Envelopes &service, void *envelope, const EnvelopeData &data) {
    for (const EnvelopeKeyData &k : data.keys) {
        KeyRecord *key = format::newKeyRecord(k);
        if (key == nullptr) return false;
        if (service.addKey(envelope, key) != 0) return false; // the service owns the key either way
    }
    return true;
}

// The envelope service's own saved bytes for one envelope, made with
// envelopes of its own: nothing is shared with a module at work meanwhile.
Result<std::vector<uint8_t>> envelopeBytes(const EnvelopeData &data) {
    Envelopes service;
    void *envelope = service.create();
    if (envelope == nullptr) return failure("the envelope service could not create an envelope");
    auto *record = static_cast<EnvelopeRecord *>(envelope);
    // The handle is the address of the envelope's record, so the three words are set in place;
    // addKey carries keys only.
    record->envWord1 = data.envWord1;
    record->envWord2 = data.envWord2;
    record->envWord3 = data.envWord3;
    // Starts out as the refusal, so a false from addKeys needs no branch of its own and every
    // outcome below still reaches destroy.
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

// The stored fields of an envelope the service holds, its keys in order.
EnvelopeData envelopeData(const EnvelopeRecord &record) {
    EnvelopeData data{record.envWord1, record.envWord2, record.envWord3, {}};
    const KeyRecord *key = record.firstKey;
    // The walk ends at keyCount or at a null link, whichever comes first: a count of 3 with only
    // two linked keys gives two keys.
    for (int32_t i = 0; i < record.keyCount && key != nullptr; ++i, key = key->next)
        data.keys.push_back({key->keyWord1, key->keyReal1, key->keyReal2, key->keyReal3,
                             key->keyReal4, key->keyWord2});
    return data;
}

} // namespace

Result<std::vector<uint8_t>> settingsBlock(const SettingsData &settings) {
    // Checked before any envelope is built, because addKeys can only say that some key was
    // refused, while checkSettings names the envelope and the key.
    if (Result<void> checked = checkSettings(settings); !checked) return checked.error();
    std::array<std::vector<uint8_t>, envelopeSlotCount> saved;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // An absent envelope leaves an empty vector at its index, so positions in saved stay equal
        // to slot numbers.
        if (!settings.envelopes[i]) continue;
        Result<std::vector<uint8_t>> bytes = envelopeBytes(*settings.envelopes[i]);
        if (!bytes) return bytes.error();
        saved[i] = std::move(bytes).value();
    }
    return format::encodeBlock(settings, saved);
}

Result<SettingsData> blockSettings(std::span<const uint8_t> block) {
    format::SpanSource source(block);
    SettingsData settings;
    format::BlockLayout layout{};
    base::Fault fault;
    if (!format::decodeBlockSettings(source, settings, layout, fault)) return errorOf(fault);
    if (layout != format::BlockLayout::current)
        return failure("a data block of the layout below version 200 holds no envelopes");
    // Each present envelope read by the service from the block and kept as
    // its stored fields; the service's refusals are the errors.
    class EnvelopeEntries : public format::EnvelopeEntryReader {
      public:
        EnvelopeEntries(format::SpanSource &block, SettingsData &settings)
            : block_(block), settings_(settings) {}
        // Set before each false return of read. If decoding fails while this is empty, the failure
        // arose outside read and is reported as a block that ends too early.
        std::optional<Error> refused;

        // The service is given all the bytes left in the block but takes just one envelope, and
        // the block then moves on by what was taken. An envelope with two keys is 24 + 2 * 40 =
        // 104 bytes, so the next entry is looked for 104 bytes further on.
        bool read(int slot, base::Fault &) override {
            void *envelope = service_.create();
            if (envelope == nullptr) {
                refused = failure("the envelope service could not create an envelope");
                return false;
            }
            MemoryLoadState memory(block_.rest());
            const LoadState state = memory.state();
            const bool loaded = service_.load(envelope, &state) == 0;
            if (loaded) {
                settings_.envelopes[slot] =
                    envelopeData(*static_cast<const EnvelopeRecord *>(envelope));
                block_.skip(memory.position());
            }
            // Comes after envelopeData, which still walks the keys linked from the record.
            service_.destroy(envelope);
            if (!loaded) refused = failure("the data block holds an envelope the service refuses");
            return loaded;
        }

      private:
        Envelopes service_; // its own, as in envelopeBytes
        format::SpanSource &block_;
        SettingsData &settings_;
    } envelopes(source, settings);
    if (!format::decodeEnvelopeEntries(source, envelopes, fault))
        return envelopes.refused ? *envelopes.refused
                                 : failure("the data block ends before its envelope entries do");
    return settings;
}

// The first block that is not a master's settles the answer; a scene without shader blocks gives
// false.
bool mayHaveSlaves(const Scene &scene) {
    for (const Surface &surface : scene.surfaces)
        for (const std::vector<uint8_t> &block : surface.shaderBlocks) {
            const Result<SettingsData> settings = blockSettings(block);
            if (!settings || settings->linkRole != roleMaster) return true;
        }
    return false;
}

} // namespace tintaro::host
