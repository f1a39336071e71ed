// Whether a picture on disk is one this host wrote whole, for skipping
// frames that a cut-short render already finished.
#pragma once

#include <string>

namespace tintaro::host {

// True when path is a regular file holding a PNG that decodes to the end
// (every chunk's checksum, the image data and IEND) as 8-bit RGB of
// width x height. Anything else, a missing file included, is false.
bool isWholePng(const std::string &path, int width, int height);

} // namespace tintaro::host
