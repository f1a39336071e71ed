/*
 * Paints the panel's fixed background with toolkit calls at pixel positions and registers that
 * painting as the panel's draw callback. drawPanel takes toolkit and panel from state, so both
 * must be set before it runs.
 */
#include "panel/panel_frame.h"

#include "panel/panel_state.h"

namespace tintaro::panel {

namespace {

// noexcept: the toolkit calls it from C, so no exception may leave it.
void panelDraw(PanelHandle) noexcept { drawPanel(); }
// The cast in attachPanelDraw drops the function's type, so only this check notices a lost
// noexcept.
static_assert(noexcept(panelDraw(nullptr)));

} // namespace

void drawPanel() {
    PanelServices &toolkit = *state.toolkit;
    PanelHandle panel = state.panel;
    int32_t width = 0;
    toolkit.getAttribute(panel, panelWidth, &width);
    toolkit.drawBorder(panel, borderRule, 0, 30, width, 0);
    toolkit.drawBorder(panel, borderRule, 0, 130, width, 0);
    toolkit.drawBorder(panel, borderFrame, 175, 144, 370, 222);
    toolkit.drawBorder(panel, borderRule, 90, 386, width - 90, 0);
    toolkit.drawText(panel, "TNX Link", colorText, 548, 90);
    toolkit.drawText(panel, "Position", colorText, 100, 155);
    toolkit.drawText(panel, "Active", colorText, 570, 155);
    draw(state.controls.channelTabs, drawRefresh);
}

void attachPanelDraw() {
    state.toolkit->setAttribute(state.panel, panelDrawCallback,
                                reinterpret_cast<void *>(panelDraw));
}

} // namespace tintaro::panel
