// The settings panel on one instance's settings, from opening to closing.
#include "panel/settings_panel.h"

#include "panel/construction.h"
#include "panel/envelope_descriptors.h"
#include "panel/key_bar.h"
#include "panel/panel_frame.h"
#include "panel/panel_state.h"
#include "panel/sync.h"
#include "panel/working_copy.h"

namespace tintaro::panel {

namespace {

constexpr const char *panelTitle = "Tintaro";
constexpr int32_t panelWidthPixels = 640, panelHeightPixels = 470;
constexpr int32_t modalFlags = 7;

// Destroys the panel and forgets it and its working copy, which is returned
// to the caller to hand over or release; the kept state stays.
InstanceSettings *closePanel() {
    PanelState &s = state;
    if (s.panel != nullptr) s.toolkit->destroy(s.panel);
    s.panel = nullptr;
    s.controls = {};
    InstanceSettings *work = s.workRecord;
    s.workRecord = nullptr;
    return work;
}

} // namespace

void editSettings(InstanceSettings &settings, const InfoMessageService &messages,
                  PanelServices &toolkit, GlobalLookup lookup) {
    PanelState &s = state;
    // The panel state is module-wide: a second panel would share it.
    if (s.workRecord != nullptr) return;
    s.messages = &messages;
    s.toolkit = &toolkit;

    s.workRecord = openWorkingCopy(settings);
    // Without a complete working copy nothing could be undone: say so, open nothing.
    if (s.workRecord == nullptr) {
        messages.error("Tintaro: the settings panel cannot be opened",
                       "not enough memory, or an envelope could not be copied");
        return;
    }
    s.currentKey = 0;
    for (int g = 0; g < envelopeGroupCount; ++g)
        groupDescriptor(static_cast<EnvelopeGroup>(g)).panelServices = &toolkit;

    s.panel = toolkit.create(panelTitle, &toolkit);
    if (s.panel == nullptr) {
        discardWorkingCopy(closePanel());
        return;
    }
    toolkit.globalLookup = lookup;
    attachPanelDraw();
    if (!buildControls()) {
        messages.error("Tintaro: the settings panel cannot be opened",
                       "the panel toolkit refused one of its controls");
        discardWorkingCopy(closePanel());
        return;
    }
    showControls();
    switchSpectrum();
    int32_t width = panelWidthPixels, height = panelHeightPixels;
    toolkit.setAttribute(s.panel, panelWidth, &width);
    toolkit.setAttribute(s.panel, panelHeight, &height);

    const bool confirmed = toolkit.open(s.panel, modalFlags) != 0;
    if (confirmed) readControls();
    // The panel goes first, so that nothing it still draws reaches released settings.
    InstanceSettings *work = closePanel();
    if (confirmed) {
        commitWorkingCopy(work, settings);
    } else {
        discardWorkingCopy(work);
    }
}

} // namespace tintaro::panel
