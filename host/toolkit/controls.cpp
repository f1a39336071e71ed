/*
 * Turns a control's type name and raw creation parameters into a live Control. A table pairs each
 * name with a small function that builds the matching kind, and makeControl walks it until a name
 * matches. Those functions read the ControlDesc through a Request, which gives a slot either as a
 * bounded integer or as a pointer to an item list. itemsOf copies the listed strings, so the items
 * do not depend on the caller's array afterwards.
 */
#include "host/toolkit/controls.h"

#include <cstring>

namespace tintaro::host::toolkit {

namespace {

constexpr std::size_t mostItems = 256;

// A creation request: the parameters of its ControlDesc, as the kinds take them.
struct Request {
    ControlHost &host;
    const ControlDesc &desc;

    // Clamps before narrowing, so an intptr_t too big for int cannot wrap: 5000000000 becomes
    // 100000.
    int param(int index) const {
        const intptr_t value = desc.param[index].number;
        return static_cast<int>(value < -100000 ? -100000 : value > 100000 ? 100000 : value);
    }
    // Slot 1 is a pointer for the choice types but a number (the low bound) for MiniSliderControl,
    // so call this just for types whose slot 1 holds a list.
    std::vector<std::string> items() const { return itemsOf(desc.param[1].pointer); }
    // Buttons are sized only by a desc of kind 19 (controlKindArea).
    int sized(int index) const { return desc.kind == controlKindArea ? param(index) : 0; }
};

using enum Button::Does;

struct KindRow {
    const char *type;
    ControlKind (*make)(const Request &request);
};

// The control types: name, and the kind made from the request.
const KindRow kinds[] = {
    {"TabChoiceControl",
     [](const Request &r) -> ControlKind { return Tabs(r.host, r.items(), r.param(0)); }},
    {"ChoiceControl",
     [](const Request &r) -> ControlKind { return Radio(r.host, r.items(), r.param(0)); }},
    {"PopupControl",
     [](const Request &r) -> ControlKind { return Popup(r.host, r.items(), r.param(0)); }},
    {"BoolControl", [](const Request &) -> ControlKind { return Check{}; }},
    {"BoolButtonControl",
     [](const Request &r) -> ControlKind { return Button(toggle, r.sized(0), r.sized(1)); }},
    {"ButtonControl",
     [](const Request &r) -> ControlKind { return Button(push, r.sized(0), r.sized(1)); }},
    {"FileButtonControl",
     [](const Request &r) -> ControlKind { return Button(chooseFile, r.param(0), 0); }},
    {"MiniSliderControl",
     [](const Request &r) -> ControlKind { return Slider(r.param(0), r.param(1), r.param(2)); }},
    {"FloatControl", [](const Request &) -> ControlKind { return Float{}; }},
    {"MiniRGBControl", [](const Request &) -> ControlKind { return Triple{}; }},
    {"MiniHSVControl", [](const Request &) -> ControlKind { return Triple(true); }},
    {"InfoControl", [](const Request &r) -> ControlKind { return Info(r.host, r.param(0)); }},
    {"StringControl", [](const Request &r) -> ControlKind { return Text(r.host, r.param(0)); }},
    {"CanvasControl",
     [](const Request &r) -> ControlKind { return Canvas(r.param(0), r.param(1)); }},
};

} // namespace

std::vector<std::string> itemsOf(const void *list) {
    std::vector<std::string> items;
    if (list == nullptr) return items;
    const char *const *entry = static_cast<const char *const *>(list);
    // Ends at the NULL or after 256 items; strnlen also stops reading each string after 256 bytes.
    for (; *entry != nullptr && items.size() < mostItems; ++entry)
        items.emplace_back(*entry, strnlen(*entry, 256));
    return items;
}

std::unique_ptr<Control> makeControl(ControlHost &host, std::string_view type,
                                     const ControlDesc &desc, std::string label) {
    // The control is given row.type, a literal that lives as long as the program, whereas type may
    // view a shorter-lived buffer.
    for (const KindRow &row : kinds)
        if (type == row.type)
            return std::make_unique<Control>(host, row.type, std::move(label),
                                             row.make({host, desc}));
    return nullptr;
}

} // namespace tintaro::host::toolkit
