// Cases that both panel suites run: the white-box tests against the fake
// toolkit, and the scripted sessions in the host's real toolkit.
#pragma once

#include <cstdint>
#include <vector>

#include "core/host_abi.h"
#include "tests/support/scripted_editor.h"

namespace tintaro::test {

// The key bar: keys told apart by a tag (key i starts with tag i), the first
// key current, the buttons pressed in order, and the tags afterwards.
struct KeyBarCase {
    const char *name;
    int keys;
    std::vector<const char *> presses;
    std::vector<int> tags;
    const char *display; // the Key No. field: current / last
};
inline const KeyBarCase keyBarCases[] = {
    {"one key: < > and Del change nothing", 1, {"<", ">", "Del Key"}, {0}, "0 / 0"},
    {"Add after B", 3, {">", "Add Key"}, {0, 1, 1, 2}, "2 / 3"},
    {"Del B", 3, {">", "Del Key"}, {0, 2}, "1 / 1"},
    {"Del the last", 3, {">", ">", "Del Key"}, {0, 1}, "1 / 1"},
    {"> stops at the end", 2, {">", ">", ">"}, {0, 1}, "1 / 1"},
    // Copy remembers an index, not a key: after two deletions index 3 holds K5.
    {"Paste follows the index",
     6,
     {">", ">", ">", "Copy", "<", "<", "<", "Del Key", "Del Key", "Paste"},
     {5, 3, 4, 5},
     "0 / 3"},
    {"Paste onto itself", 2, {"Copy", "Paste"}, {0, 1}, "0 / 1"},
    {"Paste of a key no longer held",
     4,
     {">", ">", ">", "Copy", "Del Key", "<", "Paste"},
     {0, 1, 2},
     "1 / 2"},
};

// An E button whose editor sets the envelope's time-0 value to editedValue
// and answers result; the slot held an envelope of value heldValue when
// existing.
inline constexpr double heldValue = 5, editedValue = 9;
struct EnvelopeResultCase {
    const char *name;
    bool existing;
    int32_t result;
    bool kept;    // the slot holds an envelope afterwards
    double value; // its time-0 value
};
inline constexpr EnvelopeResultCase envelopeResultCases[] = {
    {"remove an existing envelope", true, envelopeEditRemove, false, 0},
    {"restore an existing envelope", true, envelopeEditRestore, true, heldValue},
    {"keep the edits", true, host::scriptedKeepResult, true, editedValue},
    {"restore without backup keeps the new envelope", false, envelopeEditRestore, true,
     editedValue},
    {"remove a new envelope", false, envelopeEditRemove, false, 0},
};

} // namespace tintaro::test
