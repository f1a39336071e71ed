/*
 * Serves envelopes to callers that hold them by untyped handles. A handle is looked up in store_
 * before the envelope behind it is used, and one that is not live ends the call early, with status
 * 1 where loading, saving, evaluating or adding keys is concerned. The work on keys, curves and
 * stored bytes is passed on to the envelopes functions; what remains here is the checking of
 * arguments and the ownership of keys.
 */
#include "host/services/envelope_service.h"

#include <cstdlib>
#include <vector>

#include "host/services/envelope_curve.h"
#include "host/services/envelope_format.h"
#include "persist/format/key_record.h"

namespace tintaro::host {

using envelopes::HostEnvelope;

void *Envelopes::create() {
    HostEnvelope *envelope = store_.newEnvelope();
    // The handle points at the record inside the envelope, which lets callers cast it to the
    // record and reach its words and keys.
    return envelope == nullptr ? nullptr : &envelope->record;
}

void Envelopes::destroy(void *handle) { store_.deleteEnvelope(store_.liveEnvelope(handle)); }

// Leaves destination as it was when memory for the keys runs out.
void Envelopes::copy(void *source, void *destination) {
    HostEnvelope *from = store_.liveEnvelope(source);
    HostEnvelope *to = store_.liveEnvelope(destination);
    if (from == nullptr || to == nullptr || from == to) return;
    // All duplicates are made before the destination is touched; if one fails, those already made
    // are freed and the words and keys there stay unchanged.
    std::vector<KeyRecord *> keys;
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

int32_t Envelopes::evaluate(void *handle, double time, double *value) {
    HostEnvelope *envelope = store_.liveEnvelope(handle);
    // Checked before the handle so that the result can be set to 0 first: a caller that passes a
    // dead handle gets status 1 and a defined value.
    if (value == nullptr) return 1;
    *value = 0;
    if (envelope == nullptr) return 1;
    *value = envelopes::evaluateKeys(envelopes::orderedKeys(*envelope), envelope->record.envWord1,
                                     envelope->record.envWord2, time);
    return 0;
}

int32_t Envelopes::edit(void *handle, EnvelopeDescriptor *descriptor) {
    // A dead handle answers restore without the editor being called.
    if (store_.liveEnvelope(handle) == nullptr) return envelopeEditRestore;
    // Without an editor nobody changed the envelope: keep it as it is.
    if (!editor_) return envelopeEditKeep;
    // A copy: the editor may replace itself.
    const EnvelopeEditor editor = editor_;
    return editor(handle, descriptor);
}

int32_t Envelopes::load(void *handle, const LoadState *state) {
    HostEnvelope *envelope = store_.liveEnvelope(handle);
    // loadEnvelope takes references, so a null state has to be refused here.
    if (envelope == nullptr || state == nullptr) return 1;
    return envelopes::loadEnvelope(*envelope, *state);
}

int32_t Envelopes::save(void *handle, const SaveState *state) {
    HostEnvelope *envelope = store_.liveEnvelope(handle);
    if (envelope == nullptr || state == nullptr) return 1;
    return envelopes::saveEnvelope(*envelope, *state);
}

// Takes ownership of key even when it refuses it (a null envelope or an
// unacceptable key): the key is then freed.
int32_t Envelopes::addKey(void *handle, KeyRecord *key) {
    HostEnvelope *envelope = store_.liveEnvelope(handle);
    if (envelope == nullptr) {
        // Released with std::free, so key must come from the C allocator, and the caller must not
        // use it after a refusal.
        std::free(key);
        return 1;
    }
    return envelopes::insertKey(*envelope, key) ? 0 : 1;
}

int32_t Envelopes::addKey(void *envelope, const KeySpec &spec) {
    KeyRecord *key = newKeyRecord(spec);
    // Status 1 covers both a record that could not be made and a key that was refused; in neither
    // case has the caller anything to free.
    return key == nullptr ? 1 : addKey(envelope, key);
}

KeyRecord *newKeyRecord(const KeySpec &spec) {
    // The braces fill the key data by position, shape first and bias last; two swapped reals would
    // still compile.
    return format::newKeyRecord(
        {spec.shape, spec.time, spec.value, spec.tension, spec.continuity, spec.bias});
}

} // namespace tintaro::host
