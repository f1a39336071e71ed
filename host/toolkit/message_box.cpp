#include "host/toolkit/message_box.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/toolkit/front_end.h"
#include "host/toolkit/toolkit.h"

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
int32_t runBox(const std::string &line1, const std::string &line2,
               std::vector<Panel::BarButton> bar) {
    PanelServices &services = panelServices();
    PanelHandle handle = services.create(line1.c_str(), &services);
    Panel &box = *handle;
    box.insideParent = true;
    box.bar = std::move(bar);
    addLine(box, line1, margin);
    if (!line2.empty()) addLine(box, line2, margin + lineStep);
    const int32_t result = runModal(box);
    services.destroy(handle);
    return result;
}

} // namespace

void showMessageBox(bool error, const std::string &line1, const std::string &line2) {
    if (currentPanel() == nullptr) return;
    runBox(line1.empty() ? std::string(error ? "Error" : "Note") : line1, line2, {{"OK", 1, {}}});
}

bool askToDiscard() {
    if (currentPanel() == nullptr) return true;
    return runBox("Discard changes?", "The edits made in this panel are not kept.",
                  {{"Keep Editing", 0, {}}, {"Discard", 1, {}}}) != 0;
}

} // namespace tintaro::host::toolkit
