// The toolkit's file requester: a modal dialog with a path field and a list
// of the folder's entries that match the pattern in the path (folders are
// always listed, "../" first, and open on a click).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

// Shows the requester over parent, starting from path ("*.png",
// "pictures/*.png", a folder or a file). The path of the file chosen (OK, or
// a double click on a file); none when nothing was.
std::optional<std::string> requestFile(Panel &parent, std::string_view title,
                                       const std::string &path);

// What the requester lists for a path text: the folder, the pattern and the
// entries, folders with a trailing '/'. Exposed for tests.
struct Listing {
    std::string folder, pattern;
    std::vector<std::string> entries;
};
Listing listFolder(const std::string &pathText, const std::string &lastPattern);

} // namespace tintaro::host::toolkit
