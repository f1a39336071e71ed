#include "host/toolkit/message_box.h"

#include <algorithm>
#include <memory>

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

} // namespace

void showMessageBox(bool error, const std::string &line1, const std::string &line2) {
    if (currentPanel() == nullptr) return;
    PanelServices &services = panelServices();
    const std::string title = line1.empty() ? std::string(error ? "Error" : "Note") : line1;
    PanelHandle handle = services.create(title.c_str(), &services);
    Panel &box = *handle;
    box.insideParent = true;
    box.bar = {{"OK", 1, {}}};
    addLine(box, title, margin);
    if (!line2.empty()) addLine(box, line2, margin + lineStep);
    runModal(box);
    services.destroy(handle);
}

} // namespace tintaro::host::toolkit
