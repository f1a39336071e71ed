// The shader's settings panel opened on a fresh instance, once: the window's
// session and a preview worker's headless copy of it open it the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "host/errors/result.h"
#include "host/loader/shader_server.h"

namespace tintaro::host::preview {

struct OpenedPanel {
    void *instance = nullptr; // the caller destroys it (ops.destroy)
    int32_t entered = 0;      // what the interface entry gave
};

// Creates an instance, loads block into it and opens its panel; returns when
// the panel has closed (toolkit::lastRun() says how, and whether it was
// cancelled only to be opened again).
Result<OpenedPanel> openPanelOnce(const ShaderServer &server, const std::vector<uint8_t> &block);

// What the instance saves: its data block.
std::vector<uint8_t> savedBlock(const ShaderServer &server, void *instance);

} // namespace tintaro::host::preview
