// Render's entry points, which module/ adapts to the contract's slots. Each
// takes the instance's settings and render's own state of it.
#pragma once

#include <cstdint>

#include "core/host_abi.h"
#include "core/instance_settings.h"
#include "render/render_state.h"

namespace tintaro {

// init: finds the process-wide shared block in render memory, or makes it.
// Without render memory the state keeps none.
void attachSharedBlock(RenderState &state);

// flags: sets channelInUse from key 0 and returns bit 0 and bit i + 1 for
// each channel i in use; 0, channelInUse kept, while the shader is disabled.
// A change of the channels in use makes the plan again.
uint32_t channelFlags(const InstanceSettings &settings, RenderState &state);

// create, load and the panel's commit: the settings changed between frames.
// The plan follows them at once, on the tables and current values of the
// last frameUpdate (all zero before the first), which stay as they are
// until the next one.
void followSettings(const InstanceSettings &settings, RenderState &state);

// frameUpdate: current parameters, morph position and the twelve tables.
// time goes unchanged to every envelope evaluation. Under dynamic morph the
// blended key is written into settings.blendedKey.
void updateFrame(InstanceSettings &settings, RenderState &state, double time);

// evaluate: recolours the channels in use of one shading record by the
// state's plan, which every writer of the settings keeps up to date. The
// state changes only in its cache of colour conversions.
// noexcept, so that the module's evaluate slot can jump straight here.
void shade(const InstanceSettings &settings, RenderState &state, ShadingRecord &record) noexcept;

} // namespace tintaro
