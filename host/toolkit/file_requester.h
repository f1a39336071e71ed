// The toolkit's file requester: a modal dialog with a path field, the
// folder it shows, and a list of the folder's entries that match the
// pattern in the path (folders are always listed, "../" first; a click
// selects a folder or a file, a double click, OK or Enter opens it). A note under the list says
// when the list is cut or the folder cannot be read. Names that are not UTF-8 are listed with their
// bad bytes as \xNN, and chosen as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/toolkit/modal.h"
#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

// Shows the requester, made through services and shown by modal, starting from path ("*.png",
// "pictures/*.png", a folder or a file). The path of the file chosen (OK, or
// a double click on a file); none when nothing was. A name with *, ? or [
// given with OK is that very name, unless it is a pattern matching files
// there: then one of them is to be picked from the list.
std::optional<std::string> requestFile(PanelServices &services, Modal &modal,
                                       std::string_view title, const std::string &path);

// What the requester lists for a path text: the folder, the pattern and the
// entries, folders with a trailing '/', folders first and each part sorted
// case aside.
// At most mostListed entries are kept (the first in that order); found
// counts them all. problem says why the folder could not be read. Exposed
// for tests.
struct Listing {
    static constexpr std::size_t mostListed = 5000;
    std::string folder, pattern;
    std::vector<std::string> entries;
    std::size_t found = 0;
    std::string problem;
};
Listing listFolder(const std::string &pathText, const std::string &lastPattern);

} // namespace tintaro::host::toolkit
