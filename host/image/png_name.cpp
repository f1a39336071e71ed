#include "host/image/png_name.h"

#include <sys/stat.h>

#include "host/errors/result.h"

namespace tintaro::host {

// Anything else would be a PNG under a misleading
// name; a device or FIFO that is already there (-o /dev/null) has no name
// to mislead with, and is written in place.
bool namesPngPicture(std::string_view path) {
    struct stat status {};
    if (::stat(std::string(path).c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
        !S_ISDIR(status.st_mode))
        return true;
    if (path.size() < 4) return false;
    std::string extension(path.substr(path.size() - 4));
    for (char &c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == ".png";
}

std::string notPngReason(std::string_view path) {
    return "'" + escapeControls(std::string(path)) + "' must end in .png (pictures are PNG)";
}

} // namespace tintaro::host
