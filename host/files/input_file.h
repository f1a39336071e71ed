// Reading outside files whole. Only regular files are read: a FIFO or a
// device would block or never end, so it is refused before anything is read
// from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/errors/result.h"

namespace tintaro::host {

// Which file was read and what it held, so that a later write can tell
// whether it would go over something else.
struct FileIdentity {
    std::uintmax_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    std::uint64_t hash = 0; // of the bytes read (64-bit FNV-1a)

    bool operator==(const FileIdentity &) const = default;
};

// The bytes of the regular file at path, at most maxBytes; else an Error for
// the path whose message gives the reason ("not a regular file", the
// system's reason, or the size limit). identity, when given, is set to the
// file read.
Result<std::vector<uint8_t>> readInputFile(const std::string &path, std::uintmax_t maxBytes,
                                           FileIdentity *identity = nullptr);

// Whether path is still the file that was read as identity, holding the same
// bytes: nothing when it is; else an Error for the path saying it changed or
// is gone.
Result<void> unchangedSince(const std::string &path, const FileIdentity &identity,
                            std::uintmax_t maxBytes);

} // namespace tintaro::host
