// The file layer: reading a whole file and replacing one atomically,
// with the system's own calls (POSIX, or the wide-character Win32 API).
// Everything that writes a file, the module's presets and the host's outputs
// alike, goes through replaceFile, so there is one policy:
// - a symbolic link (or a chain of them) is followed and the file it leads
//   to is replaced in its own folder, so the link stays; a write that names
//   a kind of file (LinkRule) goes through a link only onto a file of that
//   kind or onto a name not taken yet, so a link cannot aim it elsewhere;
// - a device, a FIFO or a socket is written in place, never replaced; it is
//   opened without waiting, so a FIFO that no program reads is refused at
//   once instead of blocking;
// - a folder is refused, and so is a file without write permission (also
//   for root, when no write bit is set);
// - a regular file is written to a temporary file made exclusively beside
//   it (".tintaro-HASH.tmp", HASH of the file's name, locked while the write
//   lasts; one a killed write left is removed first, and a second write of
//   the file at the same time takes a name of its own), flushed to disk and renamed over it; the
//   replaced file's mode, owner (where the process may set it) and, on
//   Windows, its attributes carry over; a new file gets 0666 less the umask;
// - on any failure the temporary is removed and the target is as it was;
//   the reason is the system's, taken at the call that failed.
#pragma once

#include <csignal>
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

// What a write asks beyond the policy. signature: what it needs of a file a
// symbolic link leads it to; with none, any file the policy allows; with
// one, a regular file whose contents start with it (what names the kind, as
// "a PNG picture") or a name not taken yet, so a device or FIFO behind such
// a link is refused too. cancelled: a write that a signal interrupts
// (a FIFO whose reader stopped reading) gives up once *cancelled is not 0,
// its fault's reason the system's for EINTR; without it, it goes on.
struct WriteRule {
    std::span<const uint8_t> signature;
    const char *what = "";
    const volatile std::sig_atomic_t *cancelled = nullptr;
};

// Whether path, when it is a symbolic link, leads where rule allows a write;
// a fault says why not. A path that is no link passes.
bool linkAllows(const std::string &path, const WriteRule &rule, Fault &fault);

// Puts contents at path under the policy above.
bool replaceFile(const std::string &path, std::span<const uint8_t> contents, Fault &fault,
                 const WriteRule &rule = {});

// Removes the temporary file a write of path left when it was killed (the
// policy's name for it, when no write holds it); removed is its name, or
// empty when there was none. False, with the fault, when path's links
// cannot be followed. (Windows: writes there leave no such name; none.)
bool removeStaleTemporary(const std::string &path, std::string &removed, Fault &fault);

} // namespace tintaro::base::files
