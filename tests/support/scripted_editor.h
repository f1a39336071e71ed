// A test's envelope editor: replays edits that the test queued. Tests that
// need it install it: host.envelopes.setEditor(scriptedEditor).
//
// Each call of the service's edit takes the oldest queued ScriptedEdit,
// applies it to the envelope and returns its result. The edits are applied
// whatever the result, so a caller that restores on envelopeEditRestore or
// destroys on envelopeEditRemove can be seen to do so. With nothing queued,
// edit changes nothing and returns scriptedKeepResult. Every call is logged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/host_abi.h"
#include "host/services/envelope_service.h"

namespace tintaro::host {

inline constexpr int32_t scriptedKeepResult = envelopeEditKeep;

struct ScriptedEdit {
    bool clearKeys = false;       // first remove every key
    std::vector<KeySpec> addKeys; // then add these; a key at an existing time replaces it
    std::optional<int32_t> preBehavior, postBehavior; // envWord1, envWord2 when set
    int32_t result = scriptedKeepResult;              // -1 remove, 0 restore, other keep
};

// One call of the editor as the scripted editor saw it.
struct EditCall {
    void *envelope;
    const void *panelServices; // as found in the descriptor
    std::string title, name;   // empty for a null descriptor or text
    float scale;
    bool scripted; // an edit from the queue was applied
};

// Appends an edit to the queue.
void queueScriptedEdit(ScriptedEdit edit);
// Empties the queue and the call log.
void clearScriptedEdits();
std::size_t pendingScriptedEdits();
// The calls since the last clearScriptedEdits, oldest first.
const std::vector<EditCall> &editCalls();

// The editor itself, as installed by Envelopes::setEditor.
int32_t scriptedEditor(void *envelope, EnvelopeDescriptor *descriptor);

} // namespace tintaro::host
