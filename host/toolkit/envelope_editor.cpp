/*
 * Edits an envelope through a draft: editEnvelope copies the keys and behaviours into an Editor,
 * build makes the controls, and store writes the draft back once the modal panel has closed. The
 * control callbacks receive that one Editor through their data pointer. Each handler ends in
 * show(), which pushes the draft into the controls again, so the draft decides what is shown and a
 * refused edit disappears from its field. The envelope itself is first written in store.
 */
#include "host/toolkit/envelope_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "host/services/envelope_store.h"
#include "host/toolkit/controls.h"

namespace tintaro::host::toolkit {

namespace {

// An item's index is the number kept in KeySpec::shape, so reordering the list would change what
// existing keys mean. The null ends the list.
const char *const shapeItems[] = {"TCB", "Linear", "Step", nullptr};
// Indexed by preBehavior and postBehavior in the same way.
const char *const behaviorItems[] = {"Constant", "Repeat", "Linear", nullptr};

// Positional: the six values must stay in the order of KeySpec's members.
KeySpec specOf(const KeyRecord &record) {
    return {record.keyReal1, record.keyReal2, record.keyReal3,
            record.keyReal4, record.keyWord1, record.keyWord2};
}

double numberOf(const Control &field) { return field.as<Float>().value; }

// A value that is not finite leaves the field's earlier number standing.
void setNumber(Control &field, double value) {
    if (std::isfinite(value)) field.as<Float>().value = value;
    field.changed();
}

int selectedOf(const Control &popup) { return popup.as<Popup>().value; }

void select(Control &popup, int index) { popup.as<Popup>().select(popup, index); }

// The editor's panel and the controls that show the draft.
struct Editor {
    EnvelopeDraft draft;
    // Made and destroyed by editEnvelope. The panel takes ownership of the placed controls, so the
    // pointers below are only borrowed from it.
    PanelHandle panel = nullptr;
    Control *graph = nullptr;
    Control *time = nullptr, *value = nullptr, *tension = nullptr, *continuity = nullptr,
            *bias = nullptr;
    Control *shape = nullptr, *before = nullptr, *after = nullptr;
    Control *deleteButton = nullptr;

    // The pointer goes into draft.keys, so it must not be used after a call that adds, moves or
    // removes keys.
    KeySpec *selectedKey() {
        return draft.selected >= 0 ? &draft.keys[static_cast<std::size_t>(draft.selected)]
                                   : nullptr;
    }

    // The fields show the selected key, ghosted when there is none.
    void show() {
        const KeySpec *key = selectedKey();
        Control *const keyFields[] = {time, value, tension, continuity, bias, shape, deleteButton};
        for (Control *field : keyFields)
            panel->drawControl(*field, key != nullptr ? drawEnabled : drawGhosted);
        if (key != nullptr) {
            setNumber(*time, key->time);
            setNumber(*value, key->value);
            setNumber(*tension, key->tension);
            setNumber(*continuity, key->continuity);
            // Hundredths back to the typed scale: 25 shows as 0.25. onKeyField does the reverse,
            // and its clamp to a million either way keeps the rounded number within int32_t.
            setNumber(*bias, key->bias / 100.0);
            select(*shape, std::clamp(key->shape, 0, 2));
        }
        // The clamp keeps the index within the three items, whatever number the envelope carried.
        select(*before, std::clamp(draft.preBehavior, 0, 2));
        select(*after, std::clamp(draft.postBehavior, 0, 2));
        panel->dirty = true;
    }
};

Editor &editorOf(void *data) { return *static_cast<Editor *>(data); }

// Nothing is read from the graph here; the fields just catch up with the draft.
void onGraph(PanelControl *, void *data) { editorOf(data).show(); }

// Serves every key field and the shape popup, so it takes over all of them whichever one changed.
// The time comes last because moveKey may reorder the keys, after which key could point at another
// one.
void onKeyField(PanelControl *, void *data) {
    Editor &editor = editorOf(data);
    KeySpec *key = editor.selectedKey();
    if (key == nullptr) return editor.show();
    key->value = numberOf(*editor.value);
    key->tension = numberOf(*editor.tension);
    key->continuity = numberOf(*editor.continuity);
    // Bias is kept in hundredths; typed values round to the nearest.
    key->bias =
        static_cast<int32_t>(std::lround(std::clamp(numberOf(*editor.bias) * 100, -1e6, 1e6)));
    key->shape = selectedOf(*editor.shape);
    if (numberOf(*editor.time) != key->time) {
        int moved = editor.draft.selected;
        // When another key has that time the draft stays as it was, and show() puts the old time
        // back into the field.
        if (editor.draft.moveKey(editor.draft.selected, numberOf(*editor.time), &moved))
            editor.draft.selected = moved;
    }
    editor.show();
}

void onBehavior(PanelControl *, void *data) {
    Editor &editor = editorOf(data);
    editor.draft.preBehavior = selectedOf(*editor.before);
    editor.draft.postBehavior = selectedOf(*editor.after);
    editor.show();
}

void onDelete(PanelControl *, void *data) {
    Editor &editor = editorOf(data);
    if (editor.draft.selected >= 0) editor.draft.removeKey(editor.draft.selected);
    editor.show();
}

Control *place(Panel &panel, std::unique_ptr<Control> control, int x, int y,
               ControlEventCallback callback, Editor &editor) {
    return panel.place(std::move(control), x, y, callback, &editor);
}

// Fields placed with their labels ending at x.
Control *placeRight(Panel &panel, std::unique_ptr<Control> control, int x, int y,
                    ControlEventCallback callback, Editor &editor) {
    // Measured before the control is moved away. With x at 90 and a label 30 pixels wide the
    // control goes to 60, so its field starts at 90.
    const int left = x - control->labelWidth();
    return place(panel, std::move(control), left, y, callback, editor);
}

// Needs editor.panel set, and has to run before the first show(), which uses every control
// pointer.
void build(Editor &editor) {
    Panel &panel = *editor.panel;
    editor.graph = place(
        panel, std::make_unique<Control>(panel, "EnvelopeGraph", "Curve", Graph(editor.draft)), 10,
        10, onGraph, editor);
    const int row1 = 220, row2 = 244, row3 = 276;
    auto field = [&](const char *label) {
        return makeControl(panel, "FloatControl", {controlKindFloat, {}}, label);
    };
    editor.time = placeRight(panel, field("Time "), 90, row1, onKeyField, editor);
    editor.value = placeRight(panel, field("Value "), 250, row1, onKeyField, editor);
    editor.tension = placeRight(panel, field("Tension "), 90, row2, onKeyField, editor);
    editor.continuity = placeRight(panel, field("Continuity "), 250, row2, onKeyField, editor);
    editor.bias = placeRight(panel, field("Bias "), 400, row2, onKeyField, editor);
    // 90 pixels wide; a height of 0 fits the label.
    const ControlDesc sized{controlKindArea, {{90}, {0}, {}}};
    editor.deleteButton = place(panel, makeControl(panel, "ButtonControl", sized, "Delete Key"),
                                440, row1, onDelete, editor);
    auto popup = [&](const char *label, const char *const *items) {
        ControlDesc desc{controlKindChoice, {}};
        // The item list goes into the second parameter; the first, the width, stays 0 so that the
        // popup fits its items.
        desc.param[1].pointer = items;
        return makeControl(panel, "PopupControl", desc, label);
    };
    editor.shape = placeRight(panel, popup("Shape ", shapeItems), 90, row3, onKeyField, editor);
    editor.before =
        placeRight(panel, popup("Before ", behaviorItems), 250, row3, onBehavior, editor);
    editor.after = placeRight(panel, popup("After ", behaviorItems), 400, row3, onBehavior, editor);
    panel.width = Graph::width + 20;
    panel.height = row3 + controlHeight + 12;
    // The button's number is the modal result that editEnvelope compares with envelopeEditRemove.
    panel.bar.insert(panel.bar.begin(), {"Remove", envelopeEditRemove, {}});
}

// Gives the envelope the draft's keys and behaviours; false (and nothing
// changed) when memory for the keys runs out.
bool store(envelopes::HostEnvelope &envelope, const EnvelopeDraft &draft) {
    // All records are built before the envelope is touched, so a failure halfway has only these to
    // release.
    std::vector<KeyRecord *> keys;
    for (const KeySpec &spec : draft.keys) {
        KeyRecord *key = newKeyRecord(spec);
        if (key == nullptr || !envelopes::acceptableKey(*key)) {
            // The record in hand is not in keys yet and needs its own free, which accepts null as
            // well.
            std::free(key);
            envelopes::freeKeys(keys);
            return false;
        }
        keys.push_back(key);
    }
    // From here on the records are no longer freed by this function.
    envelopes::replaceKeys(envelope, keys);
    envelope.record.envWord1 = draft.preBehavior;
    envelope.record.envWord2 = draft.postBehavior;
    return true;
}

} // namespace

int32_t editEnvelope(PanelServices &services, Modal &modal, void *handle,
                     EnvelopeDescriptor *descriptor) {
    if (handle == nullptr) return envelopeEditRestore;
    envelopes::HostEnvelope *envelope = &envelopes::envelopeAt(handle);
    // Lives on the stack while the panel's callbacks hold its address, so the panel has to be
    // destroyed before this function returns.
    Editor editor;
    for (const KeyRecord *key : envelopes::orderedKeys(*envelope))
        editor.draft.keys.push_back(specOf(*key));
    editor.draft.preBehavior = envelope->record.envWord1;
    editor.draft.postBehavior = envelope->record.envWord2;

    const char *title =
        descriptor != nullptr && descriptor->title != nullptr ? descriptor->title : "Envelope";
    editor.panel = services.create(title, &services);
    if (editor.panel == nullptr) return envelopeEditRestore;
    build(editor);
    editor.show();
    const int32_t result = modal.runModal(*editor.panel);
    services.destroy(editor.panel);
    if (result == envelopeEditRemove) return envelopeEditRemove;
    // store runs only for a result that is neither Remove nor 0. If it fails, the caller gets the
    // same answer as for Cancel.
    if (result == 0 || !store(*envelope, editor.draft)) return envelopeEditRestore;
    return envelopeEditOk;
}

} // namespace tintaro::host::toolkit
