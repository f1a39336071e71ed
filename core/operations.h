// The module's operations: the two server entries and the ten shader
// operations they hand the host. Declared here, on the ground floor, and
// defined by the rooms that own them: the lifecycle in core/, frameUpdate
// and evaluate in render/, load and save in persist/, interfaceEntry in
// panel/. Instance arguments are ShaderInstance *; the signatures are those
// of the contract's slots. Each is noexcept: the host calls them from C, and
// an exception unwinding into its frames would be undefined (core/module.cpp
// checks this for every function in the tables).
#pragma once

#include "core/host_abi.h"

namespace tintaro {

// Server entries (core/module.cpp, panel/).

// "ShaderHandler": looks up the host services and fills the ShaderOps table
// that local points at. 0 done, 1 version not 1, 2 a service missing (the
// table is then left unfilled).
int32_t shaderEntry(int32_t version, GlobalLookup lookup, void *local, void *serverData) noexcept;
// "ShaderInterface": opens the settings panel on the instance that local
// points at. 0 done, 1 version not 1, 2 a service missing.
int32_t interfaceEntry(int32_t version, GlobalLookup lookup, void *local,
                       void *serverData) noexcept;

// The lifecycle (core/lifecycle.cpp).

// Slot 0. A new instance with every default, or null; nothing is left
// allocated on failure.
void *create() noexcept;
// Slot 1. Releases the instance, its keys and its envelopes.
void destroy(void *instance) noexcept;
// Slot 2. destination becomes equal to source, with its own duplicates of
// the keys and envelopes. 0 done; 1 when memory or an envelope could not be
// had, and then destination is left exactly as it was.
int32_t copy(void *source, void *destination) noexcept;
// Slot 5. Finds or creates the process-wide shared block. Always 0.
int32_t init(void *instance) noexcept;
// Slot 6. Does nothing.
void cleanup(void *instance) noexcept;
// Slot 9. Sets channelInUse from key 0 and returns the channel bit set.
uint32_t flags(void *instance) noexcept;

// Persistence (persist/instance_block.cpp).

// Slot 3. Reads the block at the state's place into the instance, all or
// nothing: a block that ends early, has a key count outside 1..1024 or an
// envelope that cannot be made leaves the instance as it was. Every value is
// kept as stored, so a loaded block saves again unchanged; the envelope
// service's load result is not read. Data below version 200 replaces only
// the fixed settings and key 0. With a mode other than 0 nothing is read.
// In every case version ends as 210. Always 0.
int32_t load(void *instance, const LoadState *state) noexcept;
// Slot 4. Writes the block of version 210, each envelope through the
// envelope service's save. With a mode other than 0 nothing is written.
// Always 0.
int32_t save(void *instance, const SaveState *state) noexcept;

// Rendering (render/).

// Slot 7. Current parameters, morph position and the twelve tables. The
// frame number is not used; time goes unchanged to every envelope
// evaluation. Always 0.
int32_t frameUpdate(void *instance, int32_t frame, double time) noexcept;
// Slot 8. Recolours the channels in use of one shading record.
void evaluate(void *instance, ShadingRecord *record) noexcept;

} // namespace tintaro
