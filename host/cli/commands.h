// The subcommands of tintaro-host. Each takes the arguments after its own
// name and returns the process exit code: 0 done, 1 failed, 2 bad usage or input.
#pragma once

#include <span>
#include <string_view>

namespace tintaro::host {

int runInfo(std::span<const std::string_view> args);
int runRender(std::span<const std::string_view> args);
int runPreset(std::span<const std::string_view> args);
int runPanel(std::span<const std::string_view> args);
int runValidate(std::span<const std::string_view> args);
int runGradient(std::span<const std::string_view> args);
int runStudio(std::span<const std::string_view> args);
int runJob(std::span<const std::string_view> args);

} // namespace tintaro::host
