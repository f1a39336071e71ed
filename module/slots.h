// The module's slots: the two server entries and the ten shader operations
// they hand the host, each adapting the contract's void * instance (a
// ShaderInstance, module/instance.h) to the floors' own entry points. The
// signatures are those of the contract's slots. Each is noexcept: the host
// calls them from C, and an exception unwinding into its frames would be
// undefined (module.cpp checks this for every function in the tables).
#pragma once

#include "core/host_abi.h"

namespace tintaro {

// Server entries (module.cpp, interface_entry.cpp).

// "ShaderHandler": looks up the host services and fills the ShaderOps table
// that local points at. 0 done, 1 version not 1, 2 a service missing (the
// table is then left unfilled).
int32_t shaderEntry(int32_t version, GlobalLookup lookup, void *local, void *serverData) noexcept;
// "ShaderInterface": opens the settings panel on the instance that local
// points at. 0 done, 1 version not 1, 2 a service missing.
int32_t interfaceEntry(int32_t version, GlobalLookup lookup, void *local,
                       void *serverData) noexcept;

// The lifecycle (lifecycle.cpp).

// Slot 0. A new instance with every default, or null; nothing is left
// allocated on failure.
void *create() noexcept;
// Slot 1. Releases the instance, its keys and its envelopes.
void destroy(void *instance) noexcept;
// Slot 2. destination becomes equal to source, with its own duplicates of
// the keys and envelopes, and render's state as source's. 0 done; 1 when
// memory or an envelope could not be had, and then destination is left
// exactly as it was.
int32_t copy(void *source, void *destination) noexcept;
// Slot 5. Finds or creates the process-wide shared block. Always 0.
int32_t init(void *instance) noexcept;
// Slot 6. Does nothing.
void cleanup(void *instance) noexcept;

// The floors' slots (module.cpp).

// Slot 3. persist/'s load of the block (loadSettings); then the table caches
// are dropped whatever was read and the plan follows the settings, so that
// an evaluate before the next frameUpdate shades with them. Always 0.
int32_t load(void *instance, const LoadState *state) noexcept;
// Slot 4. persist/'s save of the block (saveSettings). Always 0.
int32_t save(void *instance, const SaveState *state) noexcept;
// Slot 7. render/'s updateFrame; the frame number is not used. Always 0.
int32_t frameUpdate(void *instance, int32_t frame, double time) noexcept;
// Slot 8. render/'s shade of one shading record.
void evaluate(void *instance, ShadingRecord *record) noexcept;
// Slot 9. render/'s channelFlags.
uint32_t flags(void *instance) noexcept;

} // namespace tintaro
