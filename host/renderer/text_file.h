// Whole text files for the scene and preset JSON readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tintaro::host {

// Files larger than this are refused unread; no scene comes near it.
inline constexpr std::uintmax_t maxTextFileBytes = std::uintmax_t{256} << 20;

// The contents of the regular file at path; false with error
// "PATH: cannot read the file (...)" otherwise.
bool readTextFile(const std::filesystem::path &path, std::string &text, std::string &error);

} // namespace tintaro::host
