#include "host/errors/result.h"

namespace tintaro::host {

std::string describe(const Error &error) {
    std::string line;
    for (const std::string *part : {&error.file, &error.place})
        if (!part->empty()) line.append(*part).append(": ");
    return line.append(error.message);
}

} // namespace tintaro::host
