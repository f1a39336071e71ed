// Persist's entry points for the scene data block, which module/ adapts to
// the contract's load and save slots.
#pragma once

#include "core/host_abi.h"
#include "core/instance_settings.h"

namespace tintaro {

// Reads the block at the state's place into settings, all or nothing: a
// block that ends early, has a key count outside 1..1024 or an envelope that
// cannot be made leaves the settings as they were. Every value is kept as
// stored, so a loaded block saves again unchanged; the envelope service's
// load result is not read. Data below version 200 replaces only the fixed
// settings and key 0. With a mode other than 0 nothing is read. In every
// case version ends as 210.
void loadSettings(InstanceSettings &settings, const LoadState *state);

// Writes the block of version 210, each envelope through the envelope
// service's save. With a mode other than 0 nothing is written.
void saveSettings(const InstanceSettings &settings, const SaveState *state);

} // namespace tintaro
