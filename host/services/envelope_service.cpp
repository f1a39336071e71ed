/*
 * Implements the envelope service as a table of plain functions. The functions that take a handle
 * look it up with liveEnvelope before using it, then leave the work to the store, the curve
 * evaluation or the format code. Calls share the store's set of live envelopes and the one
 * installed editor.
 */
#include "host/services/envelope_service.h"

#include <cstdlib>
#include <utility>

#include "host/services/envelope_curve.h"
#include "host/services/envelope_format.h"
#include "host/services/envelope_store.h"
#include "persist/format/key_record.h"

namespace tintaro::host {

namespace {

using envelopes::HostEnvelope;
using envelopes::liveEnvelope;

// None until a front end that can show one installs it.
EnvelopeEditor &currentEditor() {
    static EnvelopeEditor editor;
    return editor;
}

void *create(int32_t * /*word*/) {
    HostEnvelope *envelope = envelopes::newEnvelope();
    // The handle is the address of the record. As the record is the first member of HostEnvelope,
    // the same address leads back to the whole envelope.
    return envelope == nullptr ? nullptr : &envelope->record;
}

// An unknown handle becomes null here, which deleteEnvelope ignores.
void destroy(void *handle) { envelopes::deleteEnvelope(liveEnvelope(handle)); }

// Leaves destination as it was when memory for the keys runs out.
void copy(void *source, void *destination) {
    HostEnvelope *from = liveEnvelope(source);
    HostEnvelope *to = liveEnvelope(destination);
    if (from == nullptr || to == nullptr || from == to) return;
    std::vector<KeyRecord *> keys;
    // All duplicates are made before the destination is touched; if one fails, those already made
    // are freed.
    for (const KeyRecord *key : envelopes::orderedKeys(*from)) {
        KeyRecord *duplicate = envelopes::duplicateKey(*key);
        if (duplicate == nullptr) return envelopes::freeKeys(keys);
        keys.push_back(duplicate);
    }
    to->record.envWord1 = from->record.envWord1;
    to->record.envWord2 = from->record.envWord2;
    to->record.envWord3 = from->record.envWord3;
    envelopes::replaceKeys(*to, keys);
}

int32_t evaluate(void *handle, double time, double *value) {
    HostEnvelope *envelope = liveEnvelope(handle);
    // The pointer is checked before the handle's result, so that a dead handle can still have 0
    // stored.
    if (value == nullptr) return 1;
    *value = 0;
    if (envelope == nullptr) return 1;
    *value = envelopes::evaluateKeys(envelopes::orderedKeys(*envelope), envelope->record.envWord1,
                                     envelope->record.envWord2, time);
    return 0;
}

int32_t edit(void *handle, EnvelopeDescriptor *descriptor) {
    // A dead handle answers restore even when no editor is installed, because this test comes
    // first.
    if (liveEnvelope(handle) == nullptr) return envelopeEditRestore;
    // Without an editor nobody changed the envelope: keep it as it is.
    if (!currentEditor()) return envelopeEditKeep;
    return currentEditor()(handle, descriptor);
}

int32_t load(void *handle, const LoadState *state) {
    HostEnvelope *envelope = liveEnvelope(handle);
    if (envelope == nullptr || state == nullptr) return 1;
    return envelopes::loadEnvelope(*envelope, *state);
}

int32_t save(void *handle, const SaveState *state) {
    HostEnvelope *envelope = liveEnvelope(handle);
    if (envelope == nullptr || state == nullptr) return 1;
    return envelopes::saveEnvelope(*envelope, *state);
}

// Takes ownership of key even when it refuses it (a null envelope or an
// unacceptable key): the key is then freed.
int32_t addKeyRecord(void *handle, KeyRecord *key) {
    HostEnvelope *envelope = liveEnvelope(handle);
    if (envelope == nullptr) {
        std::free(key);
        return 1;
    }
    // insertKey frees a key it refuses, so freeing it again here would be a double free.
    return envelopes::insertKey(*envelope, key) ? 0 : 1;
}

// Entries go by position, counted from 0: edit must stay in slot 7 and addKeyRecord in slot 11.
// The null entries hold those places.
const EnvelopeService service = {
    nullptr,  create, destroy, copy, nullptr, nullptr,
    evaluate, edit,   load,    save, nullptr, addKeyRecord,
};

} // namespace

const EnvelopeService &envelopeService() { return service; }

void setEnvelopeEditor(EnvelopeEditor editor) { currentEditor() = std::move(editor); }

std::size_t liveEnvelopeCount() { return envelopes::liveCount(); }

bool isLiveEnvelope(const void *handle) { return liveEnvelope(handle) != nullptr; }

KeyRecord *newKeyRecord(const KeySpec &spec) {
    // The values are passed by position with shape first, unlike the order in KeySpec.
    return format::newKeyRecord(
        {spec.shape, spec.time, spec.value, spec.tension, spec.continuity, spec.bias});
}

int32_t addKey(void *envelope, const KeySpec &spec) {
    KeyRecord *key = newKeyRecord(spec);
    // Ownership passes on with the call whatever it returns, so there is nothing to free here.
    return key == nullptr ? 1 : service.addKey(envelope, key);
}

} // namespace tintaro::host
