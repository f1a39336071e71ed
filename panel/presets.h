// Preset Load and Save: the working copy to and from ".tnx" files, through
// the format library's one reader and one writer.
#pragma once

#include <cstddef>
#include <string>

#include "core/panel_abi.h"

namespace tintaro::panel {

void onLoadPreset();
void onSavePreset();

// The name a Save writes: name with ".tnx" appended unless ".tnx" or ".TNX"
// occurs in it. false when the result needs more than capacity bytes.
bool presetSaveName(const char *name, std::size_t capacity, std::string &out);
// The folder part of path (up to its last slash or backslash) followed by
// "*.tnx"; "*.tnx" alone when that needs more than capacity bytes.
std::string presetBrowsePattern(const char *path, std::size_t capacity);

} // namespace tintaro::panel
