// The "ShaderInterface" server: opens the settings panel on one instance.
#include "core/descriptors.h"
#include "core/operations.h"
#include "core/panel_abi.h"
#include "panel/construction.h"
#include "panel/key_bar.h"
#include "panel/panel_frame.h"
#include "panel/panel_state.h"
#include "panel/sync.h"
#include "panel/working_copy.h"

namespace tintaro {

namespace {

constexpr const char *panelTitle = "Tintaro";
constexpr int32_t panelWidthPixels = 640, panelHeightPixels = 470;
constexpr int32_t modalFlags = 7;

// Destroys the panel and forgets it and its working copy, which is returned
// to the caller to hand over or release; the kept state stays.
ShaderInstance *closePanel() {
    panel::PanelState &s = panel::state;
    if (s.panel != nullptr) s.toolkit->destroy(s.panel);
    s.panel = nullptr;
    s.controls = {};
    ShaderInstance *work = s.workRecord;
    s.workRecord = nullptr;
    return work;
}

} // namespace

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
    panel::PanelState &s = panel::state;
    // The panel state is module-wide: a second panel would share it.
    if (s.workRecord != nullptr || local == nullptr) return serverOk;
    ShaderInstance &instance = *static_cast<ShaderInstance *>(local);
    s.messages = messages;
    s.toolkit = toolkit;

    s.workRecord = panel::openWorkingCopy(instance);
    // Without a complete working copy nothing could be undone: say so, open nothing.
    if (s.workRecord == nullptr) {
        messages->error("Tintaro: the settings panel cannot be opened",
                        "not enough memory, or an envelope could not be copied");
        return serverOk;
    }
    s.currentKey = 0;
    for (int g = 0; g < envelopeGroupCount; ++g)
        groupDescriptor(static_cast<EnvelopeGroup>(g)).panelServices = toolkit;

    s.panel = toolkit->create(panelTitle, toolkit);
    if (s.panel == nullptr) {
        panel::discardWorkingCopy(closePanel());
        return serverOk;
    }
    toolkit->globalLookup = lookup;
    panel::attachPanelDraw();
    if (!panel::buildControls()) {
        messages->error("Tintaro: the settings panel cannot be opened",
                        "the panel toolkit refused one of its controls");
        panel::discardWorkingCopy(closePanel());
        return serverOk;
    }
    panel::showControls();
    panel::switchSpectrum();
    int32_t width = panelWidthPixels, height = panelHeightPixels;
    toolkit->setAttribute(s.panel, panelWidth, &width);
    toolkit->setAttribute(s.panel, panelHeight, &height);

    const bool confirmed = toolkit->open(s.panel, modalFlags) != 0;
    if (confirmed) panel::readControls();
    // The panel goes first, so that nothing it still draws reaches a released record.
    ShaderInstance *work = closePanel();
    if (confirmed) {
        panel::commitWorkingCopy(work, instance);
    } else {
        panel::discardWorkingCopy(work);
    }
    return serverOk;
}

} // namespace tintaro
