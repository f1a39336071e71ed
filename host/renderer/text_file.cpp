/*
 * Reads a whole file into a string after checking its kind and size, changing text only on
 * success.
 */
#include "host/renderer/text_file.h"

#include <fstream>
#include <sstream>

namespace tintaro::host {

bool readTextFile(const std::filesystem::path &path, std::string &text, std::string &error) {
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(path, ec);
    // A failed size query sets ec, so the test below catches it together with missing files and
    // directories.
    const std::uintmax_t size = regular ? std::filesystem::file_size(path, ec) : 0;
    if (!regular || ec) {
        error = path.string() + ": cannot read the file (missing, unreadable or not a file)";
        return false;
    }
    if (size > maxTextFileBytes) {
        error = path.string() + ": cannot read the file (larger than 256 MiB)";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    // An empty file sets the fail bit on contents, not on file, so it yields an empty text instead
    // of an error.
    if (file) contents << file.rdbuf();
    if (!file || file.bad()) {
        error = path.string() + ": cannot read the file (missing, unreadable or not a file)";
        return false;
    }
    text = contents.str();
    return true;
}

} // namespace tintaro::host
