/*
 * Builds the panel's controls from two static tables: one with a row per single control, and one
 * with a row per kind of control that repeats for each point. buildControls walks both, creates
 * each control through the toolkit with its position and callbacks, and stores its handle in
 * state.controls. Rows of the first table may also give user data and a first value. These are
 * enum names in the table and are resolved against the panel state during the walk, so
 * state.toolkit, state.panel and state.workRecord must be set before buildControls runs.
 */
#include "panel/construction.h"

#include <cstdint>
#include <string_view>

#include "core/settings_table.h"
#include "panel/envelope_buttons.h"
#include "panel/key_bar.h"
#include "panel/panel_frame.h"
#include "panel/panel_state.h"
#include "panel/presets.h"
#include "panel/spectrum_editor.h"
#include "panel/sync.h"

namespace tintaro::panel {

namespace {

// A name's index is the value kept in the panel state, so the order matters: 0 is RGB and goes
// with hsvMode 0, 1 is HSV. The null entry ends the list.
constexpr const char *colorModeNames[] = {"  RGB  ", "  HSV  ", nullptr};
constexpr const char *editNames[] = {"  Color  ", "  Alpha  ", nullptr};

constexpr ControlDesc textDesc(intptr_t width) { return {controlKindText, {{width}, {0}, {0}}}; }
constexpr ControlDesc floatDesc() { return {controlKindFloat, {{0}, {0}, {0}}}; }
constexpr ControlDesc int3Desc() { return {controlKindInt3, {{0}, {0}, {0}}}; }
constexpr ControlDesc boolDesc() { return {controlKindBool, {{0}, {0}, {0}}}; }
// The descriptor carries a pointer to the items, not a copy, so the list must outlive it. The
// constexpr controlTable enforces this for its rows, since a constant pointer there can only name
// a static object.
constexpr ControlDesc choiceDesc(const char *const *items, intptr_t width) {
    ControlDesc desc{controlKindChoice, {{width}, {0}, {0}}};
    desc.param[1].pointer = items;
    return desc;
}
constexpr ControlDesc rangeDesc(intptr_t width, intptr_t low, intptr_t high) {
    return {controlKindRange, {{width}, {low}, {high}}};
}
// A slider over the range the settings table gives field.
constexpr ControlDesc sliderDesc(intptr_t width, const SettingField &field) {
    // The casts drop any fraction, so this suits fields whose bounds are whole numbers.
    return rangeDesc(width, static_cast<intptr_t>(field.min), static_cast<intptr_t>(field.max));
}
constexpr ControlDesc areaDesc(intptr_t width, intptr_t height) {
    return {controlKindArea, {{width}, {height}, {0}}};
}

// The toolkit's callback shapes, noexcept: the toolkit calls them from C, so
// no exception may leave them.
using EventCallback = void (*)(PanelControl *control, void *userData) noexcept;
using DrawCallback = void (*)(PanelControl *control) noexcept;

// Adapters from the toolkit's callback shapes to the handlers.
template <void (*Handler)()> void event(PanelControl *, void *) noexcept { Handler(); }
// The handler is a template argument, so each one gets its own plain function with the toolkit's
// signature. If a handler throws, noexcept ends the program instead of letting the exception
// unwind into the toolkit.
template <void (*Handler)(PanelControl *)> void eventOf(PanelControl *control, void *) noexcept {
    Handler(control);
}
// slots is the user data stored by buildControls, the address where the group's slots begin.
// onEnvelopeButton indexes it with currentChannel() at each press, so the user data need not
// change when another channel is shown.
void envelopeEvent(PanelControl *control, void *slots) noexcept {
    onEnvelopeButton(control, static_cast<EnvelopeSlot *>(slots));
}
// The morph envelope does not depend on the channel, so the slot is passed on and edited without
// an index.
void morphEnvelopeEvent(PanelControl *control, void *slot) noexcept {
    onMorphEnvelopeButton(control, static_cast<EnvelopeSlot *>(slot));
}
void canvasDraw(PanelControl *) noexcept { drawSpectrumCanvas(); }

// What a control's first value or user data is, where it comes from state.
enum class First { shown, tab, disabled, hsvMode, editAlpha, presetPath, keyInfo };
// none leaves the control's user data tag untouched, while zero stores an explicit 0. The others
// name slots instead of pointing to them, because the working copy that holds them is only opened
// at run time.
enum class Data { none, zero, textureSlots, edgeOpacitySlots, edgeThresholdSlots, morphSlot };

struct ControlSpec {
    // A pointer to member lets a constant table say where the new handle goes; buildControls
    // applies it to state.controls.
    PanelControl *Controls::*handle;
    const char *type;
    const char *label;
    ControlDesc desc;
    int32_t x;
    bool minusLabel; // x is where the label ends and the field starts
    int32_t y;
    First first;
    EventCallback onEvent;
    DrawCallback onDraw;
    Data data;
};

// clang-format off
constexpr ControlSpec controlTable[] = {
    {&Controls::channelTabs, "TabChoiceControl", "", choiceDesc(channelLabels, 0), 10, false, 7, First::tab, event<switchSpectrum>, nullptr, Data::none},
    {&Controls::disableButton, "BoolButtonControl", "Disable", boolDesc(), 555, false, 1, First::disabled, eventOf<onDisable>, nullptr, Data::none},
    {&Controls::sourcePopup, "PopupControl", "Spectrum Source Channel  ", choiceDesc(settingField("source").choices, 330), 220, true, 40, First::shown, nullptr, nullptr, Data::none},
    {&Controls::compositePopup, "PopupControl", "Composite Mode  ", choiceDesc(settingField("mode").choices, 330), 220, true, 60, First::shown, nullptr, nullptr, Data::none},
    {&Controls::opacitySlider, "MiniSliderControl", "Spectrum Opacity (%)  ", sliderDesc(80, settingField("textureOpacity")), 220, true, 80, First::shown, nullptr, nullptr, Data::none},
    {&Controls::invertToggle, "BoolControl", "Invert  ", boolDesc(), 8, false, 100, First::shown, nullptr, nullptr, Data::none},
    {&Controls::edgeOpacitySlider, "MiniSliderControl", "Edge Opacity (%)  ", sliderDesc(80, settingField("edgeOpacity")), 220, true, 100, First::shown, event<onEdgeOpacity>, nullptr, Data::none},
    {&Controls::edgeThresholdField, "FloatControl", "Edge Threshold", floatDesc(), 420, true, 100, First::shown, nullptr, nullptr, Data::none},
    {&Controls::linkChoice, "ChoiceControl", "", choiceDesc(settingField("linkRole").choices, 0), 520, true, 100, First::shown, nullptr, nullptr, Data::none},
    {&Controls::spectrumCanvas, "CanvasControl", "", areaDesc(32, 256), 30, false, 140, First::shown, nullptr, canvasDraw, Data::none},
    {&Controls::colorModeChoice, "ChoiceControl", "Color Mode", choiceDesc(colorModeNames, 0), 420, true, 149, First::hsvMode, eventOf<onColorMode>, nullptr, Data::none},
    {&Controls::editChoice, "ChoiceControl", "Edit ", choiceDesc(editNames, 0), 190, false, 149, First::editAlpha, event<switchSpectrum>, nullptr, Data::none},
    {&Controls::opacityEnvButton, "BoolButtonControl", "E", boolDesc(), 300, true, 80, First::shown, envelopeEvent, nullptr, Data::textureSlots},
    {&Controls::edgeOpacityEnvButton, "BoolButtonControl", "E", boolDesc(), 300, true, 100, First::shown, envelopeEvent, nullptr, Data::edgeOpacitySlots},
    {&Controls::edgeThresholdEnvButton, "BoolButtonControl", "E", boolDesc(), 494, true, 100, First::shown, envelopeEvent, nullptr, Data::edgeThresholdSlots},
    {&Controls::keyInfo, "InfoControl", "Key No.", textDesc(9), 140, true, 390, First::keyInfo, nullptr, nullptr, Data::none},
    {&Controls::prevKeyButton, "ButtonControl", "<", areaDesc(30, 0), 145, true, 410, First::shown, event<onPrevKey>, nullptr, Data::zero},
    {&Controls::nextKeyButton, "ButtonControl", ">", areaDesc(30, 0), 175, true, 410, First::shown, event<onNextKey>, nullptr, Data::zero},
    {&Controls::addKeyButton, "ButtonControl", "Add Key", areaDesc(60, 0), 225, true, 390, First::shown, event<onAddKey>, nullptr, Data::zero},
    {&Controls::delKeyButton, "ButtonControl", "Del Key", areaDesc(60, 0), 285, true, 390, First::shown, event<onDelKey>, nullptr, Data::zero},
    {&Controls::morphEnvButton, "BoolButtonControl", "Morph Envelope", areaDesc(120, 0), 360, false, 390, First::shown, morphEnvelopeEvent, nullptr, Data::morphSlot},
    {&Controls::dynamicMorphToggle, "BoolControl", "Dynamic Morph", boolDesc(), 500, false, 390, First::shown, eventOf<onDynamicMorph>, nullptr, Data::zero},
    {&Controls::copyButton, "ButtonControl", "Copy", areaDesc(60, 0), 225, true, 410, First::shown, event<onCopyKey>, nullptr, Data::zero},
    {&Controls::pasteButton, "ButtonControl", "Paste", areaDesc(60, 0), 285, true, 410, First::shown, event<onPasteKey>, nullptr, Data::zero},
    {&Controls::loadButton, "FileButtonControl", "Load", textDesc(60), 360, false, 410, First::presetPath, event<onLoadPreset>, nullptr, Data::zero},
    {&Controls::saveButton, "FileButtonControl", "Save", textDesc(60), 420, false, 410, First::presetPath, event<onSavePreset>, nullptr, Data::zero},
};

// A setting's control carries the table's label, with the blanks the layout adds.
constexpr bool labelledAs(PanelControl *Controls::*handle, const SettingField &field) {
    for (const ControlSpec &spec : controlTable) {
        if (spec.handle != handle) continue;
        const std::string_view label = spec.label, own = field.label;
        // Only blanks may follow the field's own label: for a field labelled "Invert", "Invert  "
        // passes and "Inverted" fails. An exact match passes too, as the search then finds
        // nothing.
        return label.starts_with(own) &&
               label.find_first_not_of(' ', own.size()) == std::string_view::npos;
    }
    // A handle without a row counts as a mismatch, so removing a setting's row from controlTable
    // fails the assertions below.
    return false;
}
// These checks tie the layout to the settings table at compile time: a label changed in one place
// but not in the other stops the build.
static_assert(labelledAs(&Controls::sourcePopup, settingField("source")));
static_assert(labelledAs(&Controls::compositePopup, settingField("mode")));
static_assert(labelledAs(&Controls::opacitySlider, settingField("textureOpacity")));
static_assert(labelledAs(&Controls::invertToggle, settingField("edgeInvert")));
static_assert(labelledAs(&Controls::edgeOpacitySlider, settingField("edgeOpacity")));
static_assert(labelledAs(&Controls::edgeThresholdField, settingField("edgeThreshold")));
static_assert(labelledAs(&Controls::linkChoice, settingField("linkRole")));
static_assert(labelledAs(&Controls::dynamicMorphToggle, settingField("dynamicMorph")));

// One entry describes a whole column: row names the member array, and buildControls fills its
// element i for point row i.
struct PointSpec {
    PanelControl *(Controls::*row)[pointCount];
    const char *type;
    ControlDesc desc;
    int32_t x;
    int32_t yOffset; // from the row's y
    EventCallback onEvent;
    DrawCallback onDraw;
};

// Row i starts at 180 + 30 * i, so row 0 is at 180 and row 5 at 330. The swatch's yOffset of 1
// puts it at 181 and 331.
constexpr int32_t firstRowY = 180, rowStep = 30;

// The RGB and HSV controls share x 170 and are both created for each point, so both handles exist
// in either colour mode. The swatch runs from 176 to 222 and so ends before the value slider at
// 252.
const PointSpec pointTable[] = {
    {&Controls::pointPositionSlider, "MiniSliderControl", rangeDesc(20, 0, maxPosition), 80, 0, eventOf<onPointPosition>, nullptr},
    {&Controls::pointRgb, "MiniRGBControl", int3Desc(), 170, 0, eventOf<onPointRgb>, nullptr},
    {&Controls::pointHsv, "MiniHSVControl", int3Desc(), 170, 0, eventOf<onPointHsv>, nullptr},
    {&Controls::pointActive, "BoolControl", boolDesc(), 570, 0, eventOf<onPointActive>, nullptr},
    {&Controls::pointSwatch, "CanvasControl", areaDesc(46, 15), 176, 1, nullptr, drawPointSwatch},
    {&Controls::pointValueSlider, "MiniSliderControl", rangeDesc(20, 0, 255), 252, 0, eventOf<onPointValue>, nullptr},
};
// clang-format on

void setTag(PanelControl *control, int32_t tag, intptr_t number) {
    ControlValue value{valueKindInteger, {}};
    value.value.integer = number;
    control->set(control, tag, &value);
}

// The toolkit is asked for the width of the label it laid out, so the control must already have
// been added.
int32_t labelWidth(PanelControl *control) {
    ControlValue value{valueKindInteger, {}};
    control->get(control, tagLabelWidth, &value);
    return static_cast<int32_t>(value.value.integer);
}

// The slot addresses point into state.workRecord and stay with the controls as long as the panel
// lives. The panel must therefore be destroyed before that record is released or handed over, as
// interfaceEntry does through closePanel.
void *userData(Data data) {
    InstanceSettings &work = *state.workRecord;
    switch (data) {
    case Data::textureSlots:
        return &envelopeOf(work, groupTextureOpacity);
    case Data::edgeOpacitySlots:
        return &envelopeOf(work, groupEdgeOpacity);
    case Data::edgeThresholdSlots:
        return &envelopeOf(work, groupEdgeThreshold);
    case Data::morphSlot:
        return &envelopeOf(work, groupMorph);
    // Data::zero ends here and becomes a stored 0. Data::none does not arrive, because
    // buildControls tests for it first.
    default:
        return nullptr;
    }
}

void setFirstValue(PanelControl *control, First first) {
    switch (first) {
    case First::tab:
        setInt(control, currentChannel());
        break;
    case First::disabled:
        setInt(control, state.workRecord->disabled);
        break;
    case First::hsvMode:
        setInt(control, state.hsvMode);
        break;
    case First::editAlpha:
        setInt(control, state.editAlpha);
        break;
    case First::presetPath:
        setText(control, state.presetPath);
        break;
    // The text comes from the current key and the last key's index: with three keys and key 0
    // current it reads "0 / 2".
    case First::keyInfo:
        showKeyInfo();
        break;
    // Nothing is set yet; interfaceEntry calls showControls once buildControls has succeeded.
    case First::shown:
        break;
    }
}

PanelControl *addControl(const char *type, const ControlDesc &desc, const char *label, int32_t x,
                         bool minusLabel, int32_t y, EventCallback onEvent, DrawCallback onDraw) {
    PanelServices &toolkit = *state.toolkit;
    PanelControl *control = toolkit.addControl(state.panel, type, &desc, label);
    if (control == nullptr) return nullptr;
    // With minusLabel the control moves left by its label's width, so fields with the same x line
    // up however long their labels are. For x 220 and a label 130 wide, the control is placed at
    // 90 and its field starts at 220.
    setTag(control, tagX, minusLabel ? x - labelWidth(control) : x);
    setTag(control, tagY, y);
    // The toolkit takes the function's address as an integer value. A null callback leaves the tag
    // unset instead of storing 0.
    if (onEvent != nullptr) setTag(control, tagEventCallback, reinterpret_cast<intptr_t>(onEvent));
    if (onDraw != nullptr) setTag(control, tagDrawCallback, reinterpret_cast<intptr_t>(onDraw));
    return control;
}

} // namespace

bool buildControls() {
    Controls &c = state.controls;
    for (const ControlSpec &spec : controlTable) {
        PanelControl *control = addControl(spec.type, spec.desc, spec.label, spec.x,
                                           spec.minusLabel, spec.y, spec.onEvent, spec.onDraw);
        // The controls added so far stay in the panel and in state.controls, so the caller has to
        // destroy the panel after a false result.
        if (control == nullptr) return false;
        // The handle must be stored before the first value is set, because showKeyInfo reaches its
        // control through state.controls and not through an argument.
        c.*spec.handle = control;
        if (spec.data != Data::none)
            setTag(control, tagUserData, reinterpret_cast<intptr_t>(userData(spec.data)));
        setFirstValue(control, spec.first);
    }
    for (int i = 0; i < pointCount; ++i) {
        const int32_t y = firstRowY + rowStep * i;
        for (const PointSpec &spec : pointTable) {
            PanelControl *control = addControl(spec.type, spec.desc, "", spec.x, false,
                                               y + spec.yOffset, spec.onEvent, spec.onDraw);
            if (control == nullptr) return false;
            (c.*spec.row)[i] = control;
        }
        // The colour controls share one place: only the one of the colour mode shows.
        draw(state.hsvMode == 0 ? c.pointHsv[i] : c.pointRgb[i], drawHide);
    }
    return true;
}

} // namespace tintaro::panel
