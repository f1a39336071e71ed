// Editor sessions for the host's scripted envelope editor.
#pragma once

#include "tests/support/scripted_editor.h"

namespace tintaro::test {

// An editor session that replaces the keys by one key of value at time 0
// and closes with result.
inline host::ScriptedEdit editTo(double value, int32_t result) {
    host::ScriptedEdit edit;
    edit.clearKeys = true;
    edit.addKeys.push_back({.time = 0, .value = value});
    edit.result = result;
    return edit;
}

} // namespace tintaro::test
