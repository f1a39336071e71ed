#include "panel/key_bar.h"

#include <cstdio>
#include <new>

#include "panel/panel_state.h"
#include "panel/sync.h"

namespace tintaro::panel {

namespace {

void refresh() {
    switchSpectrum();
    showKeyInfo();
}

} // namespace

void showKeyInfo() {
    char text[32];
    std::snprintf(text, sizeof text, "%d / %d", static_cast<int>(state.currentKey),
                  static_cast<int>(state.workRecord->morphKeyCount - 1));
    setText(state.controls.keyInfo, text);
}

void onPrevKey() {
    if (state.currentKey > 0) --state.currentKey;
    refresh();
}

void onNextKey() {
    if (state.currentKey < state.workRecord->morphKeyCount - 1) ++state.currentKey;
    refresh();
}

void onAddKey() {
    InstanceSettings &work = *state.workRecord;
    // A full key list, or no memory for a key, changes nothing.
    if (work.morphKeyCount >= maxMorphKeys) return;
    auto *added = new (std::nothrow) MorphKey;
    if (added == nullptr) return;
    MorphKey **keys = work.morphKeys;
    // Shift the key pointers up; the new storage becomes the copy of the current key.
    for (int i = work.morphKeyCount; i > state.currentKey + 1; --i)
        keys[i] = keys[i - 1];
    *added = *keys[state.currentKey];
    keys[state.currentKey + 1] = added;
    ++state.currentKey;
    ++work.morphKeyCount;
    refresh();
}

void onDelKey() {
    InstanceSettings &work = *state.workRecord;
    if (work.morphKeyCount <= 1) return;
    MorphKey **keys = work.morphKeys;
    delete keys[state.currentKey];
    for (int i = state.currentKey; i < work.morphKeyCount - 1; ++i)
        keys[i] = keys[i + 1];
    keys[--work.morphKeyCount] = nullptr;
    if (state.currentKey == work.morphKeyCount) --state.currentKey;
    refresh();
}

void onCopyKey() { state.copySource = state.currentKey; }

void onPasteKey() {
    InstanceSettings &work = *state.workRecord;
    // copySource may name a key deleted since, or one of another surface.
    if (state.copySource < 0 || state.copySource >= work.morphKeyCount) return;
    *work.morphKeys[state.currentKey] = *work.morphKeys[state.copySource];
    refresh();
}

void onDynamicMorph(PanelControl *control) {
    state.workRecord->dynamicMorph = static_cast<int32_t>(intValue(control));
}

} // namespace tintaro::panel
