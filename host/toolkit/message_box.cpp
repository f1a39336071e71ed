#include "host/toolkit/message_box.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tintaro::host::toolkit {

namespace {

constexpr int margin = 12, lineStep = 22;
constexpr int widest = 600; // a longer line is cut at the box's edge, within a panel's width

void addLine(Panel &box, const std::string &text, int y) {
    const int characters = std::max(1, static_cast<int>(text.size()));
    auto line = std::make_unique<Control>(box, "InfoControl", "", Info(box, characters));
    // As wide as the text, whatever its letters.
    line->as<Info>().width = std::min(box.measure(text).width, widest);
    line->as<Info>().text = text;
    line->x = margin;
    line->y = y;
    box.controls.push_back(std::move(line));
}

// A box titled line1 over the innermost open panel, with the buttons of bar; its result.
int32_t runBox(PanelServices &services, Modal &modal, const std::string &line1,
               const std::string &line2, std::vector<Panel::BarButton> bar) {
    PanelHandle handle = services.create(line1.c_str(), &services);
    if (handle == nullptr) return 0;
    Panel &box = *handle;
    box.insideParent = true;
    box.bar = std::move(bar);
    addLine(box, line1, margin);
    if (!line2.empty()) addLine(box, line2, margin + lineStep);
    const int32_t result = modal.runModal(box);
    services.destroy(handle);
    return result;
}

} // namespace

void showMessageBox(PanelServices &services, Modal &modal, bool error, const std::string &line1,
                    const std::string &line2) {
    if (modal.current() == nullptr) return;
    runBox(services, modal, line1.empty() ? std::string(error ? "Error" : "Note") : line1, line2,
           {{"OK", 1, {}}});
}

bool askToDiscard(PanelServices &services, Modal &modal) {
    if (modal.current() == nullptr) return true;
    return runBox(services, modal, "Discard changes?", "The edits made in this panel are not kept.",
                  {{"Keep Editing", 0, {}}, {"Discard", 1, {}}}) != 0;
}

} // namespace tintaro::host::toolkit
