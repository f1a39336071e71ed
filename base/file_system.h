// The file layer: reading a whole file and replacing one atomically,
// with the system's own calls (POSIX, or the wide-character Win32 API).
// Everything that writes a file, the module's presets and the host's outputs
// alike, goes through replaceFile, so there is one policy:
// - a symbolic link (or a chain of them) is followed and the file it leads
//   to is replaced in its own folder, so the link stays;
// - a device, a FIFO or a socket is written in place, never replaced;
// - a folder is refused, and so is a file without write permission (also
//   for root, when no write bit is set);
// - a regular file is written to a temporary file of a short, unique name
//   made exclusively beside it, flushed to disk and renamed over it; the
//   replaced file's mode, owner (where the process may set it) and, on
//   Windows, its attributes carry over; a new file gets 0666 less the umask;
// - on any failure the temporary is removed and the target is as it was;
//   the reason is the system's, taken at the call that failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/fault.h"

namespace tintaro::base::files {

// Faults are base's one shape; describe(fault) reads as after "PATH: ",
// such as "cannot be written: Disk full".
using base::describe;
using base::Fault;
using base::Step;

// A regular file open for reading. Paths are the host's narrow strings; on
// Windows they are read as UTF-8 where valid, otherwise in the ANSI code page.
class InputFile {
  public:
    InputFile() = default;
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;
    ~InputFile() { close(); }

    // Opens path when it names a regular file (links followed). A folder, a
    // device or a FIFO is refused without waiting on it.
    bool open(const std::string &path, Fault &fault);
    // Reads up to size bytes; got is 0 at the end of the file.
    bool read(void *buffer, std::size_t size, std::size_t &got, Fault &fault);
    void close();

  private:
    std::intptr_t handle_ = -1; // a descriptor, or a HANDLE on Windows
};

// The whole of the regular file at path. A file larger than limit is refused
// unread past limit + 1 bytes. bytes is cleared first.
bool readWholeFile(const std::string &path, std::size_t limit, std::vector<uint8_t> &bytes,
                   Fault &fault);

// Puts contents at path under the policy above.
bool replaceFile(const std::string &path, std::span<const uint8_t> contents, Fault &fault);

} // namespace tintaro::base::files
