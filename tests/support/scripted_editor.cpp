#include "tests/support/scripted_editor.h"

#include <deque>
#include <utility>

#include "host/services/envelope_store.h"

namespace tintaro::host {

namespace {

struct Script {
    std::deque<ScriptedEdit> queue;
    std::vector<EditCall> calls;
};

Script &script() {
    static Script instance;
    return instance;
}

std::string textOf(const char *text) { return text == nullptr ? std::string() : text; }

// The texts are copied, so log entries stay readable after the caller's descriptor is gone.
EditCall describe(void *envelope, const EnvelopeDescriptor *descriptor) {
    if (descriptor == nullptr) return {envelope, nullptr, {}, {}, 0.0f, false};
    return {envelope,
            descriptor->panelServices,
            textOf(descriptor->title),
            textOf(descriptor->name),
            descriptor->scale,
            false};
}

void apply(void *handle, const ScriptedEdit &edit) {
    if (handle == nullptr) return;
    envelopes::HostEnvelope *envelope = &envelopes::envelopeAt(handle);
    if (edit.clearKeys) envelopes::replaceKeys(*envelope, {});
    for (const KeySpec &spec : edit.addKeys)
        envelopes::insertKey(*envelope, newKeyRecord(spec));
    if (edit.preBehavior) envelope->record.envWord1 = *edit.preBehavior;
    if (edit.postBehavior) envelope->record.envWord2 = *edit.postBehavior;
}

} // namespace

void queueScriptedEdit(ScriptedEdit edit) { script().queue.push_back(std::move(edit)); }

void clearScriptedEdits() {
    script().queue.clear();
    script().calls.clear();
}

std::size_t pendingScriptedEdits() { return script().queue.size(); }

const std::vector<EditCall> &editCalls() { return script().calls; }

int32_t scriptedEditor(void *envelope, EnvelopeDescriptor *descriptor) {
    EditCall call = describe(envelope, descriptor);
    int32_t result = scriptedKeepResult;
    if (!script().queue.empty()) {
        ScriptedEdit edit = std::move(script().queue.front());
        script().queue.pop_front();
        apply(envelope, edit);
        result = edit.result;
        call.scripted = true;
    }
    script().calls.push_back(std::move(call));
    return result;
}

} // namespace tintaro::host
