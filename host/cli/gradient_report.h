// What `gradient import` says of an import, as text or as JSON. Every string
// from the input (file names, a gradient's name, what was dropped) goes out
// escaped, so bytes that are not UTF-8 can neither stop the report nor reach
// the terminal raw.
#pragma once

#include <optional>
#include <string>

#include "host/gradient/gradient_import.h"

namespace tintaro::host {

struct ImportReport {
    const std::string &file; // the gradient file read
    const gradient::Source &source;
    const gradient::Import &import;
    std::string written;             // the preset or scene written; empty when none
    std::optional<bool> withinBound; // with --exact: whether the fit is within it
};

// The report as the command prints it (the text ends in a newline).
std::string importReportText(const ImportReport &report);
std::string importReportJson(const ImportReport &report);

} // namespace tintaro::host
