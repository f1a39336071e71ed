#include "host/files/atomic_file.h"

#include <csignal>

#include "persist/format/file_system.h"

namespace tintaro::host {

Result<void> writeFile(const std::string &path, std::span<const uint8_t> contents) {
    if (path.empty()) return failure("cannot write a file of an empty name");
    format::files::Fault fault;
    if (!format::files::replaceFile(path, contents, fault))
        return failure("cannot write '" + path + "': " + fault.reason);
    return {};
}

Result<void> writeFile(const std::string &path, std::string_view contents) {
    return writeFile(path,
                     std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(contents.data()),
                                              contents.size()));
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace tintaro::host
