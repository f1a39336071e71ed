// The module's slots: the two server entries and the ten shader operations
// they hand the host. Each slot's duty, tag and failure are the contract's
// (core/host_abi.h); here each only adapts the contract's void * instance (a
// ShaderInstance, module/instance.h) to the floors' own entry points. The
// signatures are those of the contract's slots. Each is noexcept: the host
// calls them from C, and an exception unwinding into its frames would be
// undefined (module.cpp checks this for every function in the tables).
#pragma once

#include "core/host_abi.h"

namespace tintaro {

// Server entries (module.cpp, interface_entry.cpp).

// "ShaderHandler": keeps the services it found (core/services.h) and fills
// the table with the slots below.
int32_t shaderEntry(int32_t version, GlobalLookup lookup, void *local, void *serverData) noexcept;
// "ShaderInterface": checks the services, then panel/'s editSettings on the
// instance's settings.
int32_t interfaceEntry(int32_t version, GlobalLookup lookup, void *local,
                       void *serverData) noexcept;

// The lifecycle (lifecycle.cpp): the record itself, persist/'s storage of
// keys and envelopes, render/'s shared block.

// Slot 0: the record and key 0, with the settings model's defaults.
void *create() noexcept;
// Slot 1: persist/'s releaseStorage, then the record.
void destroy(void *instance) noexcept;
// Slot 2: persist/'s duplicateSettings, then render's state as it stands.
int32_t copy(void *source, void *destination) noexcept;
// Slot 5: render/'s attachSharedBlock.
int32_t init(void *instance) noexcept;
// Slot 6: nothing to adapt.
void cleanup(void *instance) noexcept;

// The floors' slots (module.cpp).

// Slot 3: persist/'s loadSettings, then render/'s forgetFrame, since the
// settings the frame was prepared from may have changed.
int32_t load(void *instance, const LoadState *state) noexcept;
// Slot 4: persist/'s saveSettings.
int32_t save(void *instance, const SaveState *state) noexcept;
// Slot 7: render/'s updateFrame.
int32_t frameUpdate(void *instance, int32_t frame, double time) noexcept;
// Slot 8: render/'s shade.
void evaluate(void *instance, ShadingRecord *record) noexcept;
// Slot 9: render/'s channelFlags.
uint32_t flags(void *instance) noexcept;

} // namespace tintaro
