// The key bar: browsing, adding, deleting, copying and pasting the morph
// keys of the working copy, and the Dynamic Morph toggle.
#pragma once

#include "core/panel_abi.h"

namespace tintaro::panel {

// "current / last", both counted from 0.
void showKeyInfo();

void onPrevKey();
void onNextKey();
// A copy of the current key after it, made current; nothing at 1024 keys.
void onAddKey();
// Removes the current key unless it is the only one.
void onDelKey();
void onCopyKey();
// The remembered key over the current one, when the working copy holds it.
void onPasteKey();
void onDynamicMorph(PanelControl *control);

} // namespace tintaro::panel
