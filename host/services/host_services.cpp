/*
 * Gives the module plain functions that carry no host pointer and forwards each call to the host
 * held in bound. enterWith sets that host and returns lookup; lookup finds a table in the host's
 * registry, and the table's functions then load bound again on each call. A table obtained under
 * one host therefore acts on whichever host is bound when a slot is called. The tables are
 * constants shared by all hosts, while the state lives in the HostServices object.
 */
#include "host/services/host_services.h"

#include <atomic>
#include <cstdlib>

namespace tintaro::host {

namespace {

// The one binding (see the header). Atomic: a host is bound on the main
// thread before the thread that renders calls into the module.
std::atomic<HostServices *> bound{nullptr};

// Loads bound once into a local, as the forwarders below do, so the null check and the call use
// the same host. The load does not keep the host alive: it must not be destroyed while a call is
// running.
void *lookup(const char *name, int32_t /*useClient*/) {
    HostServices *host = bound.load();
    return host == nullptr ? nullptr : host->registry.lookup(name);
}

void *memoryFind(const char *name) {
    HostServices *host = bound.load();
    return host == nullptr ? nullptr : host->memory.find(name);
}

void *memoryCreate(const char *name, int32_t bytes) {
    HostServices *host = bound.load();
    return host == nullptr ? nullptr : host->memory.create(name, bytes);
}

void info(const char *line1, const char *line2) {
    if (HostServices *host = bound.load()) host->messages.show(false, line1, line2);
}

void error(const char *line1, const char *line2) {
    if (HostServices *host = bound.load()) host->messages.show(true, line1, line2);
}

void *envelopeCreate(int32_t * /*word*/) {
    HostServices *host = bound.load();
    return host == nullptr ? nullptr : host->envelopes.create();
}

void envelopeDestroy(void *envelope) {
    if (HostServices *host = bound.load()) host->envelopes.destroy(envelope);
}

void envelopeCopy(void *source, void *destination) {
    if (HostServices *host = bound.load()) host->envelopes.copy(source, destination);
}

int32_t envelopeEvaluate(void *envelope, double time, double *value) {
    if (HostServices *host = bound.load()) return host->envelopes.evaluate(envelope, time, value);
    // Writes the value even with no host, so the caller does not read an unset double.
    if (value != nullptr) *value = 0;
    return 1;
}

int32_t envelopeEdit(void *envelope, EnvelopeDescriptor *descriptor) {
    HostServices *host = bound.load();
    // With no host there is no editor to ask, so the answer is restore rather than keep.
    return host == nullptr ? envelopeEditRestore : host->envelopes.edit(envelope, descriptor);
}

int32_t envelopeLoad(void *envelope, const LoadState *state) {
    HostServices *host = bound.load();
    return host == nullptr ? 1 : host->envelopes.load(envelope, state);
}

int32_t envelopeSave(void *envelope, const SaveState *state) {
    HostServices *host = bound.load();
    return host == nullptr ? 1 : host->envelopes.save(envelope, state);
}

// Takes ownership of key whatever happens, as the slot's contract says.
int32_t envelopeAddKey(void *envelope, KeyRecord *key) {
    if (HostServices *host = bound.load()) return host->envelopes.addKey(envelope, key);
    // The caller has given the key up by now, so with no host to take it, it is freed here.
    std::free(key);
    return 1;
}

const RenderMemoryService memoryTable = {nullptr, nullptr,    nullptr,
                                         nullptr, memoryFind, memoryCreate};
const InfoMessageService messageTable = {info, error};
// Filled by position: create is slot 1, evaluate slot 6 and addKey slot 11. Slots 0, 4, 5 and 10
// are null, and moving an entry would make the module call the wrong function.
const EnvelopeService envelopeTable = {
    nullptr,          envelopeCreate, envelopeDestroy, envelopeCopy, nullptr, nullptr,
    envelopeEvaluate, envelopeEdit,   envelopeLoad,    envelopeSave, nullptr, envelopeAddKey,
};

} // namespace

HostServices::HostServices() { restoreDefaultServices(); }

HostServices::~HostServices() {
    HostServices *self = this;
    // Unbinds only if this host is still the bound one: after enterWith(a) and enterWith(b),
    // destroying a leaves b bound. It runs before the members are destroyed, so later lookups get
    // null. The exchange needs a variable for the expected value, hence self.
    bound.compare_exchange_strong(self, nullptr);
}

void HostServices::restoreDefaultServices() {
    // Clearing first also lifts withheld names, which serve alone would leave hidden.
    registry.clear();
    registry.serve(GLOBAL_RENDER_MEMORY, &memoryTable);
    registry.serve(GLOBAL_ENVELOPE_HANDLER, &envelopeTable);
    registry.serve(GLOBAL_INFO_MESSAGES, &messageTable);
}

GlobalLookup enterWith(HostServices &host) {
    bound.store(&host);
    return lookup;
}

HostServices *boundHost() { return bound.load(); }

const RenderMemoryService &renderMemoryService() { return memoryTable; }
const EnvelopeService &envelopeService() { return envelopeTable; }
const InfoMessageService &infoMessageService() { return messageTable; }

} // namespace tintaro::host
