/*
 * Reads a whole file into a string once it has proved to be a regular file within the size limit;
 * a failed check or read becomes an error naming the path.
 */
#include "host/scene/text_file.h"

#include <fstream>
#include <sstream>

namespace tintaro::host {

Result<std::string> readTextFile(const std::filesystem::path &path) {
    const Error unreadable{path.string(), "",
                           "cannot read the file (missing, unreadable or not a file)"};
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(path, ec);
    const std::uintmax_t size = regular ? std::filesystem::file_size(path, ec) : 0;
    if (!regular || ec) return unreadable;
    if (size > maxTextFileBytes)
        return Error{path.string(), "", "cannot read the file (larger than 256 MiB)"};
    // Binary mode keeps line endings as stored.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    // An empty file sets the fail bit on contents, not on file, so it gives an empty string.
    if (file) contents << file.rdbuf();
    if (!file || file.bad()) return unreadable;
    return contents.str();
}

} // namespace tintaro::host
