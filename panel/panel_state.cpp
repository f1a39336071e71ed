/*
 * Holds the one PanelState and wraps the controls' get and set calls in typed helpers. Each helper
 * fills the shared value record of its kind and hands it to the control, so a record's content
 * counts only until the next call of that kind.
 */
#include "panel/panel_state.h"

#include <cstring>

namespace tintaro::panel {

PanelState state;

namespace {

// Every control value passes through one record of its kind.
ControlValue integerRecord{valueKindInteger, {}};
ControlValue floatRecord{valueKindFloat, {}};
ControlValue tripleRecord{valueKindInt3, {}};
ControlValue textRecord{valueKindText, {}};

} // namespace

intptr_t intValue(PanelControl *control) {
    // Cleared first, so that a get that writes nothing yields 0 and not the value of the previous
    // call.
    integerRecord.value.integer = 0;
    control->get(control, tagValue, &integerRecord);
    return integerRecord.value.integer;
}

double floatValue(PanelControl *control) {
    floatRecord.value.real = 0.0;
    control->get(control, tagValue, &floatRecord);
    return floatRecord.value.real;
}

void tripleValue(PanelControl *control, int32_t (&triple)[3]) {
    std::memset(tripleRecord.value.triple, 0, sizeof tripleRecord.value.triple);
    control->get(control, tagValue, &tripleRecord);
    std::memcpy(triple, tripleRecord.value.triple, sizeof triple);
}

void textValue(PanelControl *control, char *buffer, std::size_t capacity) {
    if (capacity == 0) return;
    buffer[0] = '\0';
    textRecord.value.text.buffer = buffer;
    // Here length carries the capacity, terminator included; setText passes the text's length
    // without one.
    textRecord.value.text.length = static_cast<int32_t>(capacity);
    control->get(control, tagValue, &textRecord);
    // Callers run strlen on the result, so the last byte is closed even when the text filled the
    // buffer.
    buffer[capacity - 1] = '\0'; // whatever the toolkit did
}

void setInt(PanelControl *control, intptr_t value) {
    integerRecord.value.integer = value;
    control->set(control, tagValue, &integerRecord);
}

void setFloat(PanelControl *control, double value) {
    floatRecord.value.real = value;
    control->set(control, tagValue, &floatRecord);
}

void setTriple(PanelControl *control, const int32_t (&triple)[3]) {
    std::memcpy(tripleRecord.value.triple, triple, sizeof triple);
    control->set(control, tagValue, &tripleRecord);
}

void setText(PanelControl *control, const char *text) {
    // The toolkit copies the text and never writes through a set.
    textRecord.value.text.buffer = const_cast<char *>(text);
    textRecord.value.text.length = static_cast<int32_t>(std::strlen(text));
    control->set(control, tagValue, &textRecord);
}

void draw(PanelControl *control, int32_t mode) { control->draw(control, mode); }

void reportError(const char *line1, const char *line2) {
    // messages is null until editSettings has run once; an error before that is dropped.
    if (state.messages != nullptr) state.messages->error(line1, line2);
}

} // namespace tintaro::panel
