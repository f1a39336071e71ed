/*
 * Runs a modal colour picker around a single ColourDraft. The controls change the draft, and their
 * callbacks end in Dialog::show, which brings the other controls into line and tells the follower.
 * The Dialog lives on requestColour's stack while the controls hold pointers into it, so the panel
 * has to be destroyed before that function returns.
 */
#include "host/toolkit/colour_dialog.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/toolkit/controls.h"

namespace tintaro::host::toolkit {

namespace {

// The field's hue at column x and saturation at row y of its area.
int hueAt(int x) {
    // The last column gives 254, not 255, because 255 is a full turn and would repeat the hue of
    // column 0.
    return std::clamp(x, 0, HueSaturation::width - 1) * 254 / (HueSaturation::width - 1);
}
int saturationAt(int y) {
    // Saturation grows upwards: row 0 gives 255 and the bottom row 0. Points outside the field
    // count as its nearest edge.
    const int bottom = HueSaturation::height - 1;
    return (bottom - std::clamp(y, 0, bottom)) * 255 / bottom;
}

// The dialog's panel and the controls that show the draft.
struct Dialog {
    ColourDraft draft;
    PanelHandle panel = nullptr;
    // Null until build has placed them; show uses all three without a check, so it must not run
    // earlier.
    Control *value = nullptr, *hex = nullptr, *eyedropper = nullptr;
    ColourFollower follow;
    Colour told; // the colour follow heard last
    Modal *modal = nullptr;

    // Every control shows the colour as it is now, and follow hears of it.
    void show() {
        Slider &slider = value->as<Slider>();
        slider.value = std::clamp(draft.now.hsv[2], 0, 255);
        slider.given = {};
        hex->as<Text>().text = hexOf(draft.now.rgb);
        // A picture that has gone away ends the picking too, so the eyedropper is never left on
        // while ghosted.
        if (draft.shown() == nullptr) draft.picking = false;
        panel->awaitsPicture = draft.shown() == nullptr;
        eyedropper->as<Button>().on = draft.picking;
        panel->drawControl(*eyedropper, draft.shown() != nullptr ? drawEnabled : drawGhosted);
        panel->dirty = true;
        // The comparison covers HSV as well as RGB, so a new hue on a grey is reported even though
        // the RGB stays the same. told is set before the call, so a show from within follow does
        // not report the same colour twice.
        if (follow && draft.now != told) {
            told = draft.now;
            follow(told);
        }
    }
};

Dialog &dialogOf(void *data) { return *static_cast<Dialog *>(data); }

// For controls that have already changed the draft in their own press; only the refresh is left to
// do.
void onShown(PanelControl *, void *data) { dialogOf(data).show(); }

// A pick from the picture: what a copy of the session without this picture
// (the preview's, undo's replay) cannot repeat is put in its input as the
// hex typed, so that every copy ends on the colour picked here.
void onPicked(PanelControl *, void *data) {
    Dialog &dialog = dialogOf(data);
    dialog.show();
    const Rect box = dialog.hex->area();
    const int x = box.x + box.width / 2, y = box.y + box.height / 2;
    using Kind = InputEvent::Kind;
    // The order matters: the click goes to the hex field, select all makes the typed text replace
    // what is there, and Enter commits it through onHex.
    for (const InputEvent &event :
         {InputEvent::mouse(Kind::mouseDown, x, y, 1), InputEvent::mouse(Kind::mouseUp, x, y),
          InputEvent::pressed(Key::selectAll), InputEvent::typed(hexOf(dialog.draft.now.rgb)),
          InputEvent::pressed(Key::enter)})
        dialog.modal->noteInput(*dialog.panel, event);
}

// Hue and saturation come from the draft's HSV, not from its RGB. Sliding the value down to 0
// gives black, which has neither, yet sliding back up restores the colour.
void onValue(PanelControl *, void *data) {
    Dialog &dialog = dialogOf(data);
    const Triplet &hsv = dialog.draft.now.hsv;
    dialog.draft.now = Colour::fromHsv({hsv[0], hsv[1], dialog.value->as<Slider>().value});
    dialog.show();
}

// Malformed hex is refused: the field shows the colour as it was.
void onHex(PanelControl *, void *data) {
    Dialog &dialog = dialogOf(data);
    if (const std::optional<Triplet> rgb = parseHex(dialog.hex->as<Text>().text))
        dialog.draft.now = Colour::fromRgb(*rgb);
    // Runs for good and bad text alike, so an accepted "#ABCDEF" is also rewritten in lower case.
    dialog.show();
}

// A colour is taken as soon as its hex is whole, before Enter.
void onHexTyped(Dialog &dialog, const std::string &typed) {
    const std::optional<Triplet> rgb = parseHex(typed);
    // Half-typed text is passed over without touching the field. An unchanged RGB returns early as
    // well, so the HSV the user set is not replaced by one converted back from RGB.
    if (!rgb || *rgb == dialog.draft.now.rgb) return;
    dialog.draft.now = Colour::fromRgb(*rgb);
    dialog.show();
}

void onEyedropper(PanelControl *, void *data) {
    Dialog &dialog = dialogOf(data);
    // The button has already flipped its own state; the draft copies it, and show switches both
    // off again if there is no picture.
    dialog.draft.picking = dialog.eyedropper->as<Button>().on;
    dialog.show();
}

void onOld(PanelControl *, void *data) {
    Dialog &dialog = dialogOf(data);
    // Copies RGB and HSV together, so going back involves no conversion.
    dialog.draft.now = dialog.draft.old;
    dialog.show();
}

// Passes the dialog as the callback's data, which dialogOf casts back without a check; a callback
// placed here must expect a Dialog.
Control *place(Panel &panel, std::unique_ptr<Control> control, int x, int y,
               ControlEventCallback callback, Dialog &dialog) {
    return panel.place(std::move(control), x, y, callback, &dialog);
}

// Places the controls in two columns, the right one starting 10 pixels after the field. Some steps
// depend on earlier ones: the slider's width needs its label measured, and the new swatch starts
// 12 pixels after the old one's right edge.
void build(Dialog &dialog) {
    Panel &panel = *dialog.panel;
    ColourDraft &draft = dialog.draft;
    constexpr int left = 10, right = left + HueSaturation::width + 10, row2 = 114, row3 = 142;
    place(panel,
          std::make_unique<Control>(panel, "HueSaturation", "Hue/Saturation", HueSaturation(draft)),
          left, 10, onShown, dialog);
    place(panel, std::make_unique<Control>(panel, "Picture", "Preview", Picture(draft)), right, 10,
          onPicked, dialog);
    dialog.value = place(
        panel,
        makeControl(panel, "MiniSliderControl", {controlKindRange, {{0}, {0}, {255}}}, "Value "),
        left, row2, onValue, dialog);
    // The slider spans the field above it.
    dialog.value->as<Slider>().width = HueSaturation::width - dialog.value->labelWidth();
    dialog.eyedropper =
        place(panel,
              makeControl(panel, "BoolButtonControl",
                          {controlKindArea, {{Picture::width}, {0}, {}}}, "Eyedropper"),
              right, row2, onEyedropper, dialog);
    Control *old = place(panel,
                         std::make_unique<Control>(panel, "Swatch", "Old ",
                                                   Swatch(draft.old.rgb, 56, controlHeight)),
                         left, row3, onOld, dialog);
    place(panel,
          std::make_unique<Control>(panel, "Swatch", "New ",
                                    Swatch(draft.now.rgb, 56, controlHeight)),
          old->bounds().right() + 12, row3, nullptr, dialog);
    dialog.hex =
        place(panel, makeControl(panel, "StringControl", {controlKindText, {{8}, {}, {}}}, "Hex "),
              right, row3, onHex, dialog);
    dialog.hex->as<Text>().onTyping = [&dialog](const std::string &typed) {
        onHexTyped(dialog, typed);
    };
    panel.width = right + Picture::width + 10;
    panel.height = row3 + controlHeight + 12;
}

} // namespace

// --- the dialog's own kinds -------------------------------------------------------

void HueSaturation::press(Control &c, int px, int py, int) {
    const Rect a = c.area();
    const Triplet &now = draft->now.hsv;
    const Triplet picked{hueAt(px - a.x), saturationAt(py - a.y), now[2]};
    // A press that lands on the current hue and saturation changes nothing and sends no
    // notification.
    if (picked == now) return;
    draft->now = Colour::fromHsv(picked);
    c.notify();
}

void HueSaturation::paint(Control &c, Painter &painter, bool) const {
    const Rect a = c.area();
    painter.border(0, {a.x - 1, a.y - 1, a.width + 2, a.height + 2});
    constexpr int cell = 2;
    // The field is painted at full value whatever the slider says, in cells of two pixels, so one
    // conversion serves four pixels.
    for (int y = 0; y < height; y += cell)
        for (int x = 0; x < width; x += cell)
            painter.box(rgbOf(hsvToRgb({hueAt(x), saturationAt(y), 255})),
                        {a.x + x, a.y + y, cell, cell});
    const Triplet &hsv = draft->now.hsv;
    // The reverse of hueAt and saturationAt: hue 254 marks the last column and saturation 255 the
    // top row. A hue of 255, which hex input may yield, is held to the last column.
    const int mx = a.x + std::clamp(hsv[0], 0, 254) * (width - 1) / 254;
    const int my = a.y + (255 - std::clamp(hsv[1], 0, 255)) * (height - 1) / 255;
    // A black ring around a white one keeps the marker visible on light and dark colours alike.
    painter.outline({0, 0, 0}, {mx - 3, my - 3, 7, 7});
    painter.outline({255, 255, 255}, {mx - 2, my - 2, 5, 5});
}

void Swatch::press(Control &c, int, int, int) { c.notify(); }

void Swatch::paint(Control &c, Painter &painter, bool) const {
    const Rect a = c.area();
    painter.border(0, {a.x - 1, a.y - 1, a.width + 2, a.height + 2});
    // The colour is read through a pointer at each paint, so the new swatch follows the draft
    // without being told.
    painter.box(rgbOf(*rgb), a);
}

// Fits the picture into the area with its proportions kept, centred. In a 100 by 100 area, a 200
// by 50 picture compares 20000 with 5000, so it takes the full width, is 50 * 100 / 200 = 25 high
// and starts 37 rows down. The minimum of 1 matters because press and paint divide by these sizes.
Rect Picture::shownBox(const Control &c) const {
    const Image *shown = draft->shown();
    if (shown == nullptr) return {};
    const long long w = shown->width, h = shown->height;
    int drawnW = width, drawnH = height;
    if (w * height >= h * width)
        drawnH = static_cast<int>(std::max(1LL, h * width / w));
    else
        drawnW = static_cast<int>(std::max(1LL, w * height / h));
    const Rect a = c.area();
    return {a.x + (width - drawnW) / 2, a.y + (height - drawnH) / 2, drawnW, drawnH};
}

void Picture::press(Control &c, int px, int py, int) {
    const Image *shown = draft->shown();
    const Rect box = shownBox(c);
    if (!draft->picking || shown == nullptr || !box.contains(px, py)) return;
    // The point is inside the box, so the result stays below the picture's width. With a box 100
    // wide and a picture 200 wide, offset 99 gives column 198.
    const int x = static_cast<int>(static_cast<long long>(px - box.x) * shown->width / box.width);
    const int y = static_cast<int>(static_cast<long long>(py - box.y) * shown->height / box.height);
    const uint8_t *p = shown->pixel(x, y);
    draft->now = Colour::fromRgb({p[0], p[1], p[2]});
    draft->picking = false; // one pick, as a dropper is used
    c.notify();
}

void Picture::paint(Control &c, Painter &painter, bool) const {
    const Rect a = c.area();
    painter.border(0, {a.x - 1, a.y - 1, a.width + 2, a.height + 2});
    painter.box(theme().shadow, a);
    const Image *shown = draft->shown();
    if (shown == nullptr) {
        painter.textCentred("No preview", theme().light, a);
        return;
    }
    const Rect box = shownBox(c);
    // Nearest pixels, a run of one colour drawn as one box.
    for (int y = 0; y < box.height; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * shown->height / box.height);
        int runStart = 0;
        Rgb run{};
        // Goes one step past the last column, so that the final run is drawn too.
        for (int x = 0; x <= box.width; ++x) {
            Rgb here{};
            if (x < box.width) {
                const int sx =
                    static_cast<int>(static_cast<long long>(x) * shown->width / box.width);
                const uint8_t *p = shown->pixel(sx, sy);
                here = {p[0], p[1], p[2]};
            }
            // The test against runStart stops an empty box at column 0, where run holds no pixel
            // yet. For colours A A B, a box of width 2 is drawn at x = 2 and one of width 1 at x =
            // 3.
            if (x == box.width || (x > runStart && here != run)) {
                painter.box(run, {box.x + runStart, box.y + y, x - runStart, 1});
                runStart = x;
            }
            run = here;
        }
    }
    if (draft->picking)
        painter.outline(theme().focus, {a.x - 1, a.y - 1, a.width + 2, a.height + 2});
}

// --- the dialog -------------------------------------------------------------------

std::optional<Colour> requestColour(PanelServices &services, Modal &modal, const Image *picture,
                                    const Colour &start, const ColourFollower &follow) {
    Dialog dialog;
    // told starts as the opening colour, so the first show does not call follow.
    dialog.draft.old = dialog.draft.now = dialog.told = start;
    dialog.follow = follow;
    dialog.modal = &modal;
    dialog.draft.picture = picture;
    dialog.panel = services.create("Color", &services);
    if (dialog.panel == nullptr) return std::nullopt;
    build(dialog);
    // The eyedropper is ghosted until there is a picture, and wakes when one comes.
    dialog.panel->pictureChanged = [&dialog] { dialog.show(); };
    dialog.show();
    const int32_t result = modal.runModal(*dialog.panel);
    // The hook captures the local dialog, so it is cleared before the panel is destroyed.
    dialog.panel->pictureChanged = nullptr;
    services.destroy(dialog.panel);
    // A result of 0 discards the draft unless keepEdits is set. The draft is still readable here,
    // as it belongs to the Dialog and not to the destroyed panel.
    if (result == 0 && !modal.keepEdits) return std::nullopt;
    return dialog.draft.now;
}

} // namespace tintaro::host::toolkit
