#include "host/studio/panel_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char **environ;

namespace tintaro::host::studio {
namespace {

// The panel's end of the channel in the child.
constexpr int panelChannelDescriptor = 3;

Result<pid_t> spawn(const std::string &executable, const std::vector<std::string> &arguments,
                    posix_spawn_file_actions_t *actions) {
    std::vector<char *> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error =
        posix_spawn(&child, executable.c_str(), actions, nullptr, argv.data(), environ);
    if (error != 0) return failure("cannot start '" + executable + "': " + std::strerror(error));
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
    int channel[2];
    if (pipe(channel) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    posix_spawn_file_actions_addclose(&actions, channel[1]);
    const Result<pid_t> child = spawn(executable, {"tintaro-host", "panel", "--help"}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    std::string help;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || help.size() > (1u << 20)) break;
        help.append(buffer, static_cast<std::size_t>(n));
    }
    close(channel[0]);
    if (!child) return false;
    int status = 0;
    while (waitpid(*child, &status, 0) < 0 && errno == EINTR) {
    }
    // "--frame" itself, not the start of a longer option such as --frames.
    for (std::size_t at = help.find("--frame"); at != std::string::npos;
         at = help.find("--frame", at + 1)) {
        const std::size_t after = at + 7;
        if (after >= help.size() || help[after] == ' ' || help[after] == '=' || help[after] == '\n')
            return true;
    }
    return false;
}

Result<pid_t> startPanel(const PanelRequest &request) {
    if (request.channel < 0) return spawn(request.executable, panelArguments(request), nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // From a descriptor above 3, so that the dup2 always clears close-on-exec.
    const int above = fcntl(request.channel, F_DUPFD_CLOEXEC, panelChannelDescriptor + 1);
    if (above < 0) {
        posix_spawn_file_actions_destroy(&actions);
        return failure("cannot give the panel its channel: " + std::string(std::strerror(errno)));
    }
    posix_spawn_file_actions_adddup2(&actions, above, panelChannelDescriptor);
    Result<pid_t> child = spawn(request.executable, panelArguments(request), &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(above);
    return child;
}

} // namespace tintaro::host::studio
