/*
 * Loads the working copy's settings from preset files and saves them to such files, as the
 * handlers of the panel's Load and Save buttons. Both handlers take the button's text through
 * state.presetPath, which outlasts the panel. A load first checks the file's magic, then parses
 * the whole file, and only then applies it to the working copy and redraws the controls. A save
 * first reads the controls back, then completes the name and writes. Failures to parse, apply or
 * write are shown through reportError.
 */
#include "panel/presets.h"

#include <cstring>

#include "base/file_system.h"
#include "panel/key_bar.h"
#include "panel/panel_state.h"
#include "panel/sync.h"
#include "persist/format/preset_file.h"
#include "persist/format/preset_format.h"
#include "persist/preset_instance.h"

namespace tintaro::panel {

namespace {

// The button's text into presetPath; false, presetPath untouched, when it
// does not fit (a byte more is read so that a longer text shows itself).
bool readPathFrom(PanelControl *button) {
    char text[presetPathBytes + 1];
    textValue(button, text, sizeof text);
    if (std::strlen(text) >= presetPathBytes) {
        reportError("Tintaro: the preset name is too long",
                    ("at most " + std::to_string(presetPathBytes - 1) + " bytes").c_str());
        return false;
    }
    std::memcpy(state.presetPath, text, std::strlen(text) + 1);
    return true;
}

// Copies the terminator too and checks no length, so callers must pass fewer than presetPathBytes
// bytes.
void setPresetPath(const std::string &path) {
    std::memcpy(state.presetPath, path.c_str(), path.size() + 1);
}

void showPattern(PanelControl *button) {
    setPresetPath(presetPattern);
    setText(button, state.presetPath);
}

} // namespace

// out is filled even when the result is false, so that the caller can show the name that was too
// long. "wood" becomes "wood.tnx", while "wood.TNX" stays as it is.
bool presetSaveName(const char *name, std::size_t capacity, std::string &out) {
    out = name;
    if (out.find(".tnx") == std::string::npos && out.find(".TNX") == std::string::npos)
        out += ".tnx";
    return out.size() < capacity;
}

std::string presetBrowsePattern(const char *path, std::size_t capacity) {
    const std::string text = path;
    const std::size_t separator = text.find_last_of("/\\");
    std::string pattern =
        separator == std::string::npos ? std::string() : text.substr(0, separator + 1);
    pattern += presetPattern;
    return pattern.size() < capacity ? pattern : std::string(presetPattern);
}

void onLoadPreset() {
    Controls &c = state.controls;
    // Taken before readPathFrom overwrites presetPath, so that a refused file can give the old
    // path back.
    const std::string previous = state.presetPath;
    if (!readPathFrom(c.loadButton)) {
        showPattern(c.loadButton);
        return;
    }
    const std::string path = state.presetPath;
    // Only a regular file is opened: a folder has nothing to load, and a pipe or
    // device could keep the panel waiting.
    base::files::InputFile file;
    base::Fault fault;
    if (!file.open(path, fault)) {
        showPattern(c.loadButton);
        return;
    }
    char magic[sizeof format::presetMagic] = {};
    std::size_t got = 0;
    // A file shorter than the magic gives a smaller count and is refused too.
    const bool isPreset = file.read(magic, sizeof magic, got, fault) && got == sizeof magic &&
                          std::memcmp(magic, format::presetMagic, sizeof magic) == 0;
    file.close();
    // Any other file is left alone: a Save must not be pointed at it.
    if (!isPreset) {
        setPresetPath(previous);
        setText(c.loadButton, state.presetPath);
        reportError("Tintaro: the preset was not loaded",
                    (path + ": not a Tintaro preset").c_str());
        return;
    }

    // A later Save without a new name writes to the loaded file.
    setText(c.saveButton, path.c_str());
    setPresetPath(presetBrowsePattern(path.c_str(), presetPathBytes));
    setText(c.loadButton, state.presetPath);

    // Parsed into a local first, so a file that fails here leaves the working copy's settings
    // untouched.
    SettingsData settings;
    if (!format::readPresetFile(path, settings, fault)) {
        reportError("Tintaro: the preset was not loaded", base::describe(path, fault).c_str());
        return;
    }
    if (!applySettings(settings, *state.workRecord)) {
        reportError("Tintaro: the preset was not loaded",
                    (path + ": memory or envelopes could not be had").c_str());
        return;
    }
    // The loaded preset may hold fewer keys: with key 5 current and 3 keys loaded, key 2 becomes
    // current. This comes before the redraw because currentMorphKey indexes the key list with
    // currentKey.
    if (state.currentKey >= state.workRecord->morphKeyCount)
        state.currentKey = state.workRecord->morphKeyCount - 1;
    showControls();
    switchSpectrum();
    showKeyInfo();
}

void onSavePreset() {
    Controls &c = state.controls;
    readControls();
    if (!readPathFrom(c.saveButton)) return;
    if (state.presetPath[0] == '\0') {
        setText(c.saveButton, presetPattern);
        return;
    }
    std::string path;
    if (!presetSaveName(state.presetPath, presetPathBytes, path)) {
        reportError("Tintaro: the preset name is too long",
                    (path + ": too long once \".tnx\" is added").c_str());
        return;
    }
    setPresetPath(path);
    base::Fault fault;
    if (!format::writePresetFile(path, captureSettings(*state.workRecord), fault))
        reportError("Tintaro: the preset was not saved", base::describe(path, fault).c_str());
}

} // namespace tintaro::panel
