// The shader operations that make and unmake instances. Their signatures are
// those of the ShaderOps slots; instance arguments are ShaderInstance *.
#pragma once

#include "core/host_abi.h"

namespace tintaro {

// A new instance with every default, or null; nothing is left allocated on failure.
void *create();
// Releases the instance, its keys and its envelopes.
void destroy(void *instance);
// destination becomes equal to source, with its own duplicates of the keys
// and envelopes. 0 done; 1 when memory or an envelope could not be had, and
// then destination is left exactly as it was.
int32_t copy(void *source, void *destination);
// Finds or creates the process-wide shared block. Always 0.
int32_t init(void *instance);
// Does nothing.
void cleanup(void *instance);
// Sets channelInUse from key 0 and returns the channel bit set.
uint32_t flags(void *instance);

} // namespace tintaro
