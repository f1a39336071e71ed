// The "ShaderInterface" server's outer shell: the version, the services the
// panel needs and the instance; the panel itself is panel/'s.
#include "core/panel_abi.h"
#include "module/instance.h"
#include "module/slots.h"
#include "panel/settings_panel.h"
#include "render/render.h"

namespace tintaro {

int32_t interfaceEntry(int32_t version, GlobalLookup lookup, void *local,
                       void * /*serverData*/) noexcept {
    if (version != serverInterfaceVersion) return serverBadVersion;
    const auto *messages = static_cast<const InfoMessageService *>(lookup(GLOBAL_INFO_MESSAGES, 0));
    if (messages == nullptr) return serverMissingService;
    auto *toolkit = static_cast<PanelServices *>(lookup(GLOBAL_PANEL_SERVICES, 0));
    if (toolkit == nullptr) {
        messages->error("Unable to activate global LWPanelServices",
                        "please add plugin lwpanels.p");
        return serverMissingService;
    }
    if (local == nullptr) return serverOk;
    ShaderInstance &self = recordOf(local);
    panel::editSettings(self.settings, *messages, *toolkit, lookup);
    // OK committed new settings (Cancel none): evaluate follows them at once.
    followSettings(self.settings, self.render);
    return serverOk;
}

} // namespace tintaro
