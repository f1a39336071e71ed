// Settings written back in the form they were given: only the fields whose
// value changed are written, spellings of the others stay, and the result
// reads back as the new settings.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "host/scene/json_input.h"
#include "host/scene/json_text.h"
#include "host/scene/settings_json.h"

namespace tintaro::host {
namespace {

// JSON is read into settings, the settings are edited, and settingsKeepingForm merges the edit
// back into the JSON that was given. It needs the given JSON and the settings before and after:
// comparing the two settings tells which fields to write. Each result is read again and must equal
// the edited settings, and where a case states the expected JSON, the form is compared too.
SettingsData read(const Json &json) { return settingsFromJson(JsonAt(json, "")); }

TEST(SettingsForm, OnlyChangedFieldsAreWrittenAndTheRestStaysAsGiven) {
    struct Case {
        const char *name;
        const char *given;
        std::function<void(SettingsData &)> edit;
        const char *expected;
    };
    // Channels are matched by index. An entry without a target takes its position, so
    // textureOpacity[0] goes into the first entry; specular is index 3, so edgeOpacity[3] changes
    // that entry; index 4 has no entry, so one is appended with its target, reflectivity. JSON has
    // no infinite number, hence the string "inf". A null expectation marks the case checked by
    // hand below.
    const Case cases[] = {
        {"no edit", R"({"linkRole": 1, "channels": [{"mode": 3}]})", [](SettingsData &) {},
         R"({"linkRole": 1, "channels": [{"mode": 3}]})"},
        {"empty stays empty", "{}", [](SettingsData &) {}, "{}"},
        {"a single field added", "{}", [](SettingsData &s) { s.dynamicMorph = 0; },
         R"({"dynamicMorph": false})"},
        {"a given field changed, its spelling the writer's", R"({"linkRole": 1})",
         [](SettingsData &s) { s.linkRole = roleMaster; }, R"({"linkRole": "master"})"},
        {"a channel given by position", R"({"channels": [{"mode": "Screen"}]})",
         [](SettingsData &s) { s.textureOpacity[0] = 42; },
         R"({"channels": [{"mode": "Screen", "textureOpacity": 42}]})"},
        {"a channel given by name", R"({"channels": [{"target": "specular", "edgeOpacity": 5}]})",
         [](SettingsData &s) { s.edgeOpacity[3] = 6; },
         R"({"channels": [{"target": "specular", "edgeOpacity": 6}]})"},
        {"a channel given nowhere gets an entry", R"({"channels": [{"mode": 1}]})",
         [](SettingsData &s) { s.edgeInvert[4] = 1; },
         R"({"channels": [{"mode": 1}, {"target": "reflectivity", "edgeInvert": true}]})"},
        {"an infinite threshold", "{}",
         [](SettingsData &s) { s.edgeThreshold[5] = std::numeric_limits<double>::infinity(); },
         R"({"channels": [{"target": "transparency", "edgeThreshold": "inf"}]})"},
        {"a key added writes the keys", R"({"version": 210})",
         [](SettingsData &s) { s.keys.push_back(s.keys[0]); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json given = parseJsonText(c.given);
        const SettingsData before = read(given);
        // Starting from a copy makes the edit the sole difference between the two.
        SettingsData after = before;
        c.edit(after);
        const Json kept = settingsKeepingForm(given, before, after);
        // Both sides are written out in full by settingsToJson, so a field lost in the merge shows
        // even if the case gives no expected JSON.
        EXPECT_EQ(settingsToJson(read(kept)), settingsToJson(after)) << kept.dump();
        if (c.expected != nullptr) {
            EXPECT_EQ(kept, parseJsonText(c.expected)) << kept.dump();
        } else {
            // The default settings have one key, so the edited list has two and is written whole,
            // while version stays and the untouched channels don't appear.
            EXPECT_EQ(kept["version"], 210);
            EXPECT_EQ(kept["keys"].size(), 2u);
            EXPECT_FALSE(kept.contains("channels"));
        }
    }
}

TEST(SettingsForm, WhatWouldNotReadBackIsWrittenWhole) {
    // A channel named twice cannot take another entry: everything is written.
    const Json given = parseJsonText(R"({"channels": [{"target": 2, "mode": 1}]})");
    const SettingsData before = read(given);
    SettingsData after = before;
    after.compositeMode[2] = 4;
    const Json kept = settingsKeepingForm(given, before, after);
    // The meaning alone is compared here; the form of the result is left open.
    EXPECT_EQ(settingsToJson(read(kept)), settingsToJson(after));
}

} // namespace
} // namespace tintaro::host
