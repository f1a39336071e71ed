#include "host/toolkit/envelope_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "host/services/envelope_curve.h"
#include "host/services/envelope_store.h"
#include "host/toolkit/controls.h"
#include "host/toolkit/front_end.h"
#include "host/toolkit/toolkit.h"

namespace tintaro::host::toolkit {

namespace {

constexpr int handleSize = 7;
constexpr int graphWidth = 520, graphHeight = 200;

const char *const shapeItems[] = {"TCB", "Linear", "Step", nullptr};
const char *const behaviorItems[] = {"Constant", "Repeat", "Linear", nullptr};

KeyRecord recordOf(const KeySpec &spec) {
    KeyRecord record{};
    record.keyReal1 = spec.time;
    record.keyReal2 = spec.value;
    record.keyReal3 = spec.tension;
    record.keyReal4 = spec.continuity;
    record.keyWord1 = spec.shape;
    record.keyWord2 = spec.bias;
    return record;
}

KeySpec specOf(const KeyRecord &record) {
    return {record.keyReal1, record.keyReal2, record.keyReal3,
            record.keyReal4, record.keyWord1, record.keyWord2};
}

// Time and value shown by the graph, fixed while a key is dragged.
struct Range {
    double t0 = 0, t1 = 1, v0 = 0, v1 = 1;
};

// The curve with its keys as handles.
class GraphControl final : public Control {
  public:
    GraphControl(Panel &panel, EnvelopeDraft &draft)
        : Control(panel, "EnvelopeGraph", "Curve"), draft_(draft) {}

    int itemCount() const override { return static_cast<int>(draft_.keys.size()); }
    Rect itemBox(int index) const override {
        if (index < 0 || index >= itemCount()) return area();
        const KeySpec &key = draft_.keys[static_cast<std::size_t>(index)];
        const Range range = rangeNow();
        return {xOf(range, key.time) - handleSize / 2, yOf(range, key.value) - handleSize / 2,
                handleSize, handleSize};
    }

    void press(int px, int py, int clicks) override {
        panel().focusOn(this, 0); // Delete reaches the graph
        frozen_ = rangeNow();
        dragging_ = false;
        for (int i = itemCount() - 1; i >= 0; --i) {
            const Rect handle = itemBox(i);
            if (std::abs(px - (handle.x + handle.width / 2)) <= handleSize &&
                std::abs(py - (handle.y + handle.height / 2)) <= handleSize) {
                draft_.selected = i;
                dragging_ = true;
                notify();
                return;
            }
        }
        if (clicks >= 2) {
            const int added = draft_.addKey(timeAt(*frozen_, px), valueAt(*frozen_, py));
            if (added >= 0) {
                draft_.selected = added;
                notify();
            }
            frozen_.reset();
            return;
        }
        draft_.selected = -1;
        frozen_.reset();
        notify();
    }

    void drag(int px, int py) override {
        if (!dragging_ || !frozen_ || draft_.selected < 0) return;
        int moved = draft_.selected;
        const std::size_t at = static_cast<std::size_t>(draft_.selected);
        const double time = timeAt(*frozen_, px);
        // A key keeps its place among its neighbours.
        const double low = at > 0 ? draft_.keys[at - 1].time : -1e300;
        const double high = at + 1 < draft_.keys.size() ? draft_.keys[at + 1].time : 1e300;
        if (time > low && time < high) draft_.moveKey(draft_.selected, time, &moved);
        draft_.keys[static_cast<std::size_t>(moved)].value = valueAt(*frozen_, py);
        draft_.selected = moved;
        notify();
    }

    void release(int, int) override {
        dragging_ = false;
        frozen_.reset();
        changed();
    }

    bool key(Key key) override {
        if ((key != Key::deleteKey && key != Key::backspace) || draft_.selected < 0) return false;
        draft_.removeKey(draft_.selected);
        notify();
        return true;
    }

  protected:
    bool labelInside() const override { return true; } // the graph needs no caption
    int areaWidth() const override { return graphWidth; }
    int areaHeight() const override { return graphHeight; }

    void paintArea(Painter &painter, bool) override {
        const Theme &t = theme();
        const Rect a = area();
        painter.well(a, false, panel().focus() == this);
        const Range range = rangeNow();
        if (range.v0 < 0 && range.v1 > 0) {
            const int zero = yOf(range, 0);
            painter.box(t.background, {a.x + 1, zero, a.width - 2, 1});
        }
        if (range.t0 < 0 && range.t1 > 0) {
            const int zero = xOf(range, 0);
            painter.box(t.background, {zero, a.y + 1, 1, a.height - 2});
        }
        // The curve, one segment per column.
        const int columns = a.width - 2;
        const std::vector<double> values =
            draft_.valuesAt(timeAt(range, a.x + 1), timeAt(range, a.x + columns), columns);
        int lastY = 0;
        for (int i = 0; i < columns; ++i) {
            const int y = std::clamp(yOf(range, values[static_cast<std::size_t>(i)]), a.y + 1,
                                     a.bottom() - 2);
            if (i > 0) painter.line(t.accent, a.x + i, lastY, a.x + 1 + i, y);
            lastY = y;
        }
        for (int i = 0; i < itemCount(); ++i) {
            const Rect handle = itemBox(i);
            if (i == draft_.selected)
                painter.box(t.focus, handle);
            else
                painter.outline(t.text, handle);
        }
        char caption[96];
        std::snprintf(caption, sizeof caption, "%.3g s .. %.3g s", range.t0, range.t1);
        painter.text(caption, t.shadow, a.x + 4, a.bottom() - 16);
    }

  private:
    Range rangeNow() const { return frozen_ ? *frozen_ : fit(); }

    // Every key and the curve between them, with a margin.
    Range fit() const {
        Range range;
        if (draft_.keys.empty()) return range;
        range.t0 = draft_.keys.front().time;
        range.t1 = draft_.keys.back().time;
        widen(range.t0, range.t1, 0.08);
        range.v0 = range.v1 = draft_.keys.front().value;
        for (double v : draft_.valuesAt(range.t0, range.t1, 65)) {
            range.v0 = std::min(range.v0, v);
            range.v1 = std::max(range.v1, v);
        }
        for (const KeySpec &key : draft_.keys) {
            range.v0 = std::min(range.v0, key.value);
            range.v1 = std::max(range.v1, key.value);
        }
        widen(range.v0, range.v1, 0.12);
        return range;
    }

    // Opens an empty span to one unit, then pads both ends by a share of it.
    static void widen(double &low, double &high, double share) {
        if (high - low < 1e-9) {
            low -= 0.5;
            high += 0.5;
        }
        const double pad = (high - low) * share;
        low -= pad;
        high += pad;
    }

    int xOf(const Range &r, double time) const {
        const Rect a = area();
        const double x = a.x + 1 + (time - r.t0) / (r.t1 - r.t0) * (a.width - 3);
        return static_cast<int>(std::lround(std::clamp(x, -1e6, 1e6)));
    }
    int yOf(const Range &r, double value) const {
        const Rect a = area();
        const double y = a.bottom() - 2 - (value - r.v0) / (r.v1 - r.v0) * (a.height - 3);
        return static_cast<int>(std::lround(std::clamp(y, -1e6, 1e6)));
    }
    double timeAt(const Range &r, int x) const {
        const Rect a = area();
        return r.t0 + (x - a.x - 1) * (r.t1 - r.t0) / (a.width - 3);
    }
    double valueAt(const Range &r, int y) const {
        const Rect a = area();
        return r.v0 + (a.bottom() - 2 - y) * (r.v1 - r.v0) / (a.height - 3);
    }

    EnvelopeDraft &draft_;
    std::optional<Range> frozen_;
    bool dragging_ = false;
};

// The editor's panel and the controls that show the draft.
struct Editor {
    EnvelopeDraft draft;
    PanelHandle panel = nullptr;
    GraphControl *graph = nullptr;
    FloatControl *time = nullptr, *value = nullptr, *tension = nullptr, *continuity = nullptr,
                 *bias = nullptr;
    PopupControl *shape = nullptr, *before = nullptr, *after = nullptr;
    Control *deleteButton = nullptr;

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
            time->setNumber(key->time);
            value->setNumber(key->value);
            tension->setNumber(key->tension);
            continuity->setNumber(key->continuity);
            bias->setNumber(key->bias / 100.0);
            shape->select(std::clamp(key->shape, 0, 2));
        }
        before->select(std::clamp(draft.preBehavior, 0, 2));
        after->select(std::clamp(draft.postBehavior, 0, 2));
        panel->dirty = true;
    }
};

Editor &editorOf(void *data) { return *static_cast<Editor *>(data); }

void onGraph(PanelControl *, void *data) { editorOf(data).show(); }

void onKeyField(PanelControl *, void *data) {
    Editor &editor = editorOf(data);
    KeySpec *key = editor.selectedKey();
    if (key == nullptr) return editor.show();
    key->value = editor.value->number();
    key->tension = editor.tension->number();
    key->continuity = editor.continuity->number();
    // Bias is kept in hundredths; typed values round to the nearest.
    key->bias =
        static_cast<int32_t>(std::lround(std::clamp(editor.bias->number() * 100, -1e6, 1e6)));
    key->shape = editor.shape->selected();
    if (editor.time->number() != key->time) {
        int moved = editor.draft.selected;
        if (editor.draft.moveKey(editor.draft.selected, editor.time->number(), &moved))
            editor.draft.selected = moved;
    }
    editor.show();
}

void onBehavior(PanelControl *, void *data) {
    Editor &editor = editorOf(data);
    editor.draft.preBehavior = editor.before->selected();
    editor.draft.postBehavior = editor.after->selected();
    editor.show();
}

void onDelete(PanelControl *, void *data) {
    Editor &editor = editorOf(data);
    if (editor.draft.selected >= 0) editor.draft.removeKey(editor.draft.selected);
    editor.show();
}

template <typename T>
T *place(Panel &panel, std::unique_ptr<T> control, int x, int y, ControlEventCallback callback,
         Editor &editor) {
    T *raw = control.get();
    raw->x = x;
    raw->y = y;
    raw->eventCallback = callback;
    raw->userData = &editor;
    panel.controls.push_back(std::move(control));
    return raw;
}

// Fields placed with their labels ending at x, as the settings panel places its own.
template <typename T>
T *placeRight(Panel &panel, std::unique_ptr<T> control, int x, int y, ControlEventCallback callback,
              Editor &editor) {
    const int left = x - control->labelWidth();
    return place(panel, std::move(control), left, y, callback, editor);
}

void build(Editor &editor) {
    Panel &panel = *editor.panel;
    editor.graph =
        place(panel, std::make_unique<GraphControl>(panel, editor.draft), 10, 10, onGraph, editor);
    const int row1 = 220, row2 = 244, row3 = 276;
    auto field = [&](const char *label) {
        return std::make_unique<FloatControl>(panel, label, 64);
    };
    editor.time = placeRight(panel, field("Time "), 90, row1, onKeyField, editor);
    editor.value = placeRight(panel, field("Value "), 250, row1, onKeyField, editor);
    editor.tension = placeRight(panel, field("Tension "), 90, row2, onKeyField, editor);
    editor.continuity = placeRight(panel, field("Continuity "), 250, row2, onKeyField, editor);
    editor.bias = placeRight(panel, field("Bias "), 400, row2, onKeyField, editor);
    ControlDesc sized{controlKindArea, {{90}, {0}, {}}};
    std::unique_ptr<Control> deleteButton =
        makeControl(panel, "ButtonControl", sized, "Delete Key");
    editor.deleteButton = place(panel, std::move(deleteButton), 440, row1, onDelete, editor);
    auto popup = [&](const char *label, const void *items) {
        return std::make_unique<PopupControl>(panel, label, itemsOf(items), 0);
    };
    editor.shape = placeRight(panel, popup("Shape ", shapeItems), 90, row3, onKeyField, editor);
    editor.before =
        placeRight(panel, popup("Before ", behaviorItems), 250, row3, onBehavior, editor);
    editor.after = placeRight(panel, popup("After ", behaviorItems), 400, row3, onBehavior, editor);
    panel.width = graphWidth + 20;
    panel.height = row3 + controlHeight + 12;
    panel.bar.insert(panel.bar.begin(), {"Remove", envelopeEditRemove, {}});
}

// Gives the envelope the draft's keys and behaviours; false (and nothing
// changed) when memory for the keys runs out.
bool store(envelopes::HostEnvelope &envelope, const EnvelopeDraft &draft) {
    std::vector<KeyRecord *> keys;
    for (const KeySpec &spec : draft.keys) {
        KeyRecord *key = newKeyRecord(spec);
        if (key == nullptr || !envelopes::acceptableKey(*key)) {
            std::free(key);
            envelopes::freeKeys(keys);
            return false;
        }
        keys.push_back(key);
    }
    envelopes::replaceKeys(envelope, std::move(keys));
    envelope.record.envWord1 = draft.preBehavior;
    envelope.record.envWord2 = draft.postBehavior;
    return true;
}

} // namespace

double EnvelopeDraft::valueAt(double time) const { return valuesAt(time, time, 1).front(); }

std::vector<double> EnvelopeDraft::valuesAt(double from, double to, int count) const {
    std::vector<KeyRecord> records;
    records.reserve(keys.size());
    for (const KeySpec &key : keys)
        records.push_back(recordOf(key));
    std::vector<KeyRecord *> pointers;
    for (KeyRecord &record : records)
        pointers.push_back(&record);
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        const double time = count > 1 ? from + (to - from) * i / (count - 1) : from;
        values.push_back(envelopes::evaluateKeys(pointers, preBehavior, postBehavior, time));
    }
    return values;
}

int EnvelopeDraft::addKey(double time, double value) {
    if (!std::isfinite(time) || !std::isfinite(value)) return -1;
    auto at = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const KeySpec &key, double t) { return key.time < t; });
    if (at != keys.end() && at->time == time) return -1;
    KeySpec key;
    key.time = time;
    key.value = value;
    const auto index = at - keys.begin(); // before the insert moves the keys
    keys.insert(at, key);
    return static_cast<int>(index);
}

bool EnvelopeDraft::moveKey(int index, double time, int *moved) {
    if (index < 0 || index >= static_cast<int>(keys.size()) || !std::isfinite(time)) return false;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (static_cast<int>(i) != index && keys[i].time == time) return false;
    KeySpec key = keys[static_cast<std::size_t>(index)];
    keys.erase(keys.begin() + index);
    key.time = time;
    auto at = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const KeySpec &k, double t) { return k.time < t; });
    const auto place = at - keys.begin();
    keys.insert(at, key);
    *moved = static_cast<int>(place);
    return true;
}

void EnvelopeDraft::removeKey(int index) {
    if (index < 0 || index >= static_cast<int>(keys.size())) return;
    keys.erase(keys.begin() + index);
    if (selected == index)
        selected = -1;
    else if (selected > index)
        --selected;
}

int32_t editEnvelope(void *handle, EnvelopeDescriptor *descriptor) {
    envelopes::HostEnvelope *envelope = envelopes::liveEnvelope(handle);
    if (envelope == nullptr) return envelopeEditRestore;
    Editor editor;
    for (const KeyRecord *key : envelopes::orderedKeys(*envelope))
        editor.draft.keys.push_back(specOf(*key));
    editor.draft.preBehavior = envelope->record.envWord1;
    editor.draft.postBehavior = envelope->record.envWord2;

    PanelServices &services = panelServices();
    const char *title =
        descriptor != nullptr && descriptor->title != nullptr ? descriptor->title : "Envelope";
    editor.panel = services.create(title, &services);
    build(editor);
    editor.show();
    const int32_t result = runModal(*editor.panel);
    services.destroy(editor.panel);
    if (result == envelopeEditRemove) return envelopeEditRemove;
    if (result == 0 || !store(*envelope, editor.draft)) return envelopeEditRestore;
    return envelopeEditOk;
}

EnvelopeEditor envelopeEditor() { return editEnvelope; }

} // namespace tintaro::host::toolkit
