// Whole text files for the scene and preset JSON readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "host/errors/result.h"

namespace tintaro::host {

// Files larger than this are refused unread; no scene comes near it.
inline constexpr std::uintmax_t maxTextFileBytes = std::uintmax_t{256} << 20;

// The contents of the regular file at path; else the error "cannot read the
// file (...)" for that path.
Result<std::string> readTextFile(const std::filesystem::path &path);

} // namespace tintaro::host
