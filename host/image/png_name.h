// The names pictures are written under: PNG data goes only to a .png name.
#pragma once

#include <string>
#include <string_view>

namespace tintaro::host {

// Whether a picture may be written at path: a name ending in .png (any
// case), or a device or FIFO already there, which has no name to mislead.
bool namesPngPicture(std::string_view path);

// "'NAME' must end in .png (pictures are PNG)": why a picture is not written there.
std::string notPngReason(std::string_view path);

} // namespace tintaro::host
