// The stand-in host's global lookup: service tables by name.
//
// Served from the start: GLOBAL_RENDER_MEMORY, GLOBAL_ENVELOPE_HANDLER and
// GLOBAL_INFO_MESSAGES. GLOBAL_PANEL_SERVICES gives null until a panel
// toolkit registers itself with registerService.
#pragma once

#include <string>
#include <string_view>

#include "core/host_abi.h"

namespace tintaro::host {

// The table registered under name, or null when there is none or it is
// withheld. useClient is not read. Usable as a GlobalLookup.
void *globalLookup(const char *name, int32_t useClient);

// Serves table under name from now on (replacing any earlier table); a null
// table removes the name. The table is not owned and must outlive its use.
void registerService(const std::string &name, const void *table);
// While withheld, the lookup answers null for name.
void withholdService(std::string_view name, bool withheld);
// Back to the tables served from the start, with nothing withheld; services
// registered later (such as a panel toolkit) are removed.
void restoreDefaultServices();

} // namespace tintaro::host
