// Turns settings into the module's scene data block, the bytes its load
// operation reads, exactly as a scene written by the module would hold them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/settings_model.h"
#include "host/errors/result.h"
#include "host/scene/scene.h"

namespace tintaro::host {

// Both use envelopes of their own, not those of a host the module is bound
// to: they are safe beside a module at work on another thread.

// The data block for settings. Each envelope is built with the host's
// envelope service (create, add key, envelope words) and saved by the
// service itself. An error when the service fails.
Result<std::vector<uint8_t>> settingsBlock(const SettingsData &settings);

// The reverse: the settings a data block of the current layout holds, each
// present envelope read back through the envelope service's load. An error
// for a block that is damaged or of the layout below version 200.
Result<SettingsData> blockSettings(std::span<const uint8_t> block);

// Whether a shader of the scene may be a slave (a block that does not read
// counts as one). A slave takes the values of the sample its process shaded
// last, so such a scene is drawn in one process, or in a fixed deal of its
// parts, never in an order decided by which process is free first.
bool mayHaveSlaves(const Scene &scene);

} // namespace tintaro::host
