// The panel of one shader, run as `tintaro-host panel` in a child process
// (this same executable), so that the panel with its preview is exactly the
// one the panel command shows. It gets the scene as the studio holds it, and
// hands the committed settings back, over a channel (panel_exchange.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/errors/result.h"
#include "host/process/child.h"

namespace tintaro::host::studio {

struct PanelRequest {
    std::string executable;   // the tintaro-host to run
    std::string scene;        // the studio's scene file, which names the panel's window
    std::string surface;      // the name of the shader's surface
    int shader = 0;           // from 0
    std::optional<int> frame; // given only to a panel that takes --frame
    std::string module;
    int channel = -1; // the panel's end of the channel, its descriptor 3 in the child
};

// The whole command line of the panel's child, argv[0] first.
std::vector<std::string> panelArguments(const PanelRequest &request);

// Whether `EXECUTABLE panel --help` mentions --frame.
bool panelTakesFrame(const std::string &executable);

// Starts the panel as a child process.
Result<process::Child> startPanel(const PanelRequest &request);

} // namespace tintaro::host::studio
