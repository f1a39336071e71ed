// The panel of one shader, run as `tintaro-host panel` in a child process
// (this same executable) on a private copy of the studio's scene, so that
// the panel with its preview is exactly the one the panel command shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/errors/result.h"
#include "host/process/child.h"

namespace tintaro::host::studio {

struct PanelRequest {
    std::string executable;   // the tintaro-host to run
    std::string scene;        // the private copy
    std::string surface;      // its name in the copy
    int shader = 0;           // from 0
    std::optional<int> frame; // given only to a panel that takes --frame
    std::string module;
};

// The whole command line of the panel's child, argv[0] first.
std::vector<std::string> panelArguments(const PanelRequest &request);

// Whether `EXECUTABLE panel --help` mentions --frame.
bool panelTakesFrame(const std::string &executable);

// Starts the panel as a child process.
Result<process::Child> startPanel(const PanelRequest &request);

// A private folder for the copy (removed by the caller), under TMPDIR or /tmp.
Result<std::string> makePrivateFolder();

} // namespace tintaro::host::studio
