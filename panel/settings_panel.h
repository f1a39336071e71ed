// The panel's entry point, which module/ adapts to the "ShaderInterface"
// server: the settings panel on one instance's settings.
#pragma once

#include "core/host_abi.h"
#include "core/instance_settings.h"
#include "core/panel_abi.h"

namespace tintaro::panel {

// Runs the modal panel on a working copy of settings. OK gives settings the
// working copy's values, keys and envelopes; Cancel leaves them untouched.
// While a panel is open, or when no working copy can be had (reported
// through messages), nothing is opened.
void editSettings(InstanceSettings &settings, const InfoMessageService &messages,
                  PanelServices &toolkit, GlobalLookup lookup);

} // namespace tintaro::panel
