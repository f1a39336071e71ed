#include "host/toolkit/controls.h"

#include <cstring>

#include "host/toolkit/control_types.h"

namespace tintaro::host::toolkit {

namespace {

constexpr std::size_t mostItems = 256;
constexpr int floatWidth = 64;

int param(const ControlDesc &desc, int index) {
    const intptr_t value = desc.param[index].number;
    return static_cast<int>(value < -100000 ? -100000 : value > 100000 ? 100000 : value);
}

} // namespace

std::vector<std::string> itemsOf(const void *list) {
    std::vector<std::string> items;
    if (list == nullptr) return items;
    const char *const *entry = static_cast<const char *const *>(list);
    for (; *entry != nullptr && items.size() < mostItems; ++entry)
        items.emplace_back(*entry, strnlen(*entry, 256));
    return items;
}

std::unique_ptr<Control> makeControl(Panel &panel, std::string_view type, const ControlDesc &desc,
                                     std::string label) {
    if (type == "TabChoiceControl" || type == "ChoiceControl")
        return makeRowChoice(panel, type, std::move(label), itemsOf(desc.param[1].pointer),
                             param(desc, 0));
    if (type == "PopupControl")
        return std::make_unique<PopupControl>(panel, std::move(label),
                                              itemsOf(desc.param[1].pointer), param(desc, 0));
    if (type == "BoolControl" || type == "BoolButtonControl" || type == "ButtonControl") {
        const bool sized = desc.kind == controlKindArea;
        return makeButton(panel, type, std::move(label), sized ? param(desc, 0) : 0,
                          sized ? param(desc, 1) : 0);
    }
    if (type == "FileButtonControl")
        return makeButton(panel, type, std::move(label), param(desc, 0), 0);
    if (type == "MiniSliderControl")
        return std::make_unique<MiniSliderControl>(panel, std::move(label), param(desc, 0),
                                                   param(desc, 1), param(desc, 2));
    if (type == "FloatControl")
        return std::make_unique<FloatControl>(panel, std::move(label), floatWidth);
    if (type == "MiniRGBControl" || type == "MiniHSVControl")
        return std::make_unique<TripleControl>(panel, std::string(type), std::move(label));
    if (type == "InfoControl")
        return std::make_unique<InfoControl>(panel, std::move(label), param(desc, 0));
    if (type == "StringControl")
        return std::make_unique<StringControl>(panel, std::move(label), param(desc, 0));
    if (type == "CanvasControl")
        return makeCanvas(panel, std::move(label), param(desc, 0), param(desc, 1));
    return nullptr;
}

} // namespace tintaro::host::toolkit
