// One stand-in host's services, and the binding through which the module
// reaches them.
//
// Each host is an object: its render memory, envelopes, messages and global
// lookup, passed to what needs them. The module, though, reaches them only
// through the contract's lookup and the tables it returns, and neither the
// lookup nor any slot of those tables carries a pointer of the host's. So
// the module is bound to one host per process: the one whose lookup it was
// last entered with (enterWith). That binding is the only process-wide state
// of the services; a host that ends unbinds itself, and with no host bound
// the lookup and every slot answer null, 1 or nothing.
//
// Code of the host's own (scene parsing, block checks) uses its own
// Envelopes or a HostServices of its own, never the bound one, so it shares
// nothing with a module running on another thread.
#pragma once

#include "core/host_abi.h"
#include "host/services/envelope_service.h"
#include "host/services/info_messages.h"
#include "host/services/registry.h"
#include "host/services/render_memory.h"

namespace tintaro::host {

struct HostServices {
    // Serves GLOBAL_RENDER_MEMORY, GLOBAL_ENVELOPE_HANDLER and
    // GLOBAL_INFO_MESSAGES; GLOBAL_PANEL_SERVICES gives null until a panel
    // toolkit serves itself.
    HostServices();
    ~HostServices(); // unbinds this host if it is bound
    HostServices(const HostServices &) = delete;
    HostServices &operator=(const HostServices &) = delete;

    // Back to the tables served from the start, with nothing withheld;
    // tables served later (such as a panel toolkit) are removed.
    void restoreDefaultServices();

    RenderMemory memory;
    Envelopes envelopes;
    InfoMessages messages;
    ServiceRegistry registry;
};

// Binds host and gives the lookup to pass to a server entry. The module
// then reaches host's services until another host is entered.
GlobalLookup enterWith(HostServices &host);
// The host the module is bound to, or null.
HostServices *boundHost();

// The service tables the lookup hands out; every slot acts on the bound host.
const RenderMemoryService &renderMemoryService();
const EnvelopeService &envelopeService();
const InfoMessageService &infoMessageService();

} // namespace tintaro::host
