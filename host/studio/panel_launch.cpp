#include "host/studio/panel_launch.h"

#include "host/process/pipe.h"

namespace tintaro::host::studio {
namespace {

// The panel's end of the channel in the child.
constexpr int panelChannelDescriptor = 3;

Result<process::Child> spawn(const std::string &executable,
                             const std::vector<std::string> &arguments, int output = -1,
                             int channel = -1) {
    process::Program program;
    program.path = executable;
    program.argv = arguments;
    program.output = output;
    if (channel >= 0) program.handed.push_back({channel, panelChannelDescriptor});
    // In the studio's process group (so a signal to the group reaches it), and
    // ended with the studio: a panel left behind could hand its edit to no one.
    program.endsWithParent = true;
    Result<process::Child> child = process::startProgram(program);
    if (!child) return failure("cannot start '" + executable + "': " + child.error().message);
    return child;
}

} // namespace

std::vector<std::string> panelArguments(const PanelRequest &request) {
    std::vector<std::string> arguments = {"tintaro-host",
                                          "panel",
                                          request.scene,
                                          "--surface",
                                          request.surface,
                                          "--shader",
                                          std::to_string(request.shader + 1)};
    if (request.frame) {
        arguments.push_back("--frame");
        arguments.push_back(std::to_string(*request.frame));
    }
    if (!request.module.empty()) {
        arguments.push_back("--module");
        arguments.push_back(request.module);
    }
    if (request.channel >= 0) {
        arguments.push_back("--exchange");
        arguments.push_back(std::to_string(panelChannelDescriptor));
    }
    return arguments;
}

bool panelTakesFrame(const std::string &executable) {
    Result<process::Pipe> pipe = process::makePipe();
    if (!pipe) return false;
    Result<process::Child> child =
        spawn(executable, {"tintaro-host", "panel", "--help"}, pipe->write.get());
    pipe->write.close();
    const std::string help = process::readAll(pipe->read.get(), (1u << 20) + 1);
    pipe->read.close();
    if (!child) return false;
    (void)child->wait();
    // "--frame" itself, not the start of a longer option such as --frames.
    for (std::size_t at = help.find("--frame"); at != std::string::npos;
         at = help.find("--frame", at + 1)) {
        const std::size_t after = at + 7;
        if (after >= help.size() || help[after] == ' ' || help[after] == '=' || help[after] == '\n')
            return true;
    }
    return false;
}

Result<process::Child> startPanel(const PanelRequest &request) {
    return spawn(request.executable, panelArguments(request), -1, request.channel);
}

} // namespace tintaro::host::studio
