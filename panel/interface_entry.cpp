// The "ShaderInterface" server: opens the settings panel on one instance.
#include "core/operations.h"
#include "core/panel_abi.h"

namespace tintaro {

int32_t interfaceEntry(int32_t version, GlobalLookup lookup, void * /*local*/,
                       void * /*serverData*/) {
    if (version != serverInterfaceVersion) return serverBadVersion;
    const auto *messages = static_cast<const InfoMessageService *>(lookup(GLOBAL_INFO_MESSAGES, 0));
    if (messages == nullptr) return serverMissingService;
    const auto *panels = static_cast<const PanelServices *>(lookup(GLOBAL_PANEL_SERVICES, 0));
    if (panels == nullptr) {
        messages->error("Unable to activate global LWPanelServices",
                        "please add plugin lwpanels.p");
        return serverMissingService;
    }
    // The panel itself is not built yet: nothing is opened.
    return serverOk;
}

} // namespace tintaro
