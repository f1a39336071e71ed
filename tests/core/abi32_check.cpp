// Compiled with -m32 only (never linked): the contract's sizes on a 32-bit build.
#include <cstddef>

#include "core/host_abi.h"
#include "core/instance_settings.h"
#include "core/panel_abi.h"
#include "render/render_state.h"

// Every check is settled at compile time, so a layout that shifts once pointers take four bytes
// stops the build.
static_assert(sizeof(void *) == 4, "compile this file with -m32");
static_assert(sizeof(ModuleDescriptor) == 24);
static_assert(sizeof(ServerRecord) == 12);
static_assert(sizeof(KeyRecord) == keyRecordSize && keyRecordSize == 168);
static_assert(sizeof(EnvelopeDescriptor) == 200);
// Offsets are checked besides the size, since two fields of equal width could swap places without
// changing it.
static_assert(offsetof(EnvelopeDescriptor, title) == 4 && offsetof(EnvelopeDescriptor, name) == 8);
static_assert(offsetof(EnvelopeDescriptor, zero) == 12 &&
              offsetof(EnvelopeDescriptor, scale) == 16);
static_assert(offsetof(EnvelopeDescriptor, reserved) == 20);
static_assert(offsetof(EnvelopeRecord, keyCount) == 4 && offsetof(EnvelopeRecord, envWord3) == 16);
static_assert(sizeof(LoadState) == 12 && sizeof(SaveState) == 12);
static_assert(sizeof(ShaderOps) == 40);
// 12 spectra of 6 points at 5 bytes each: position, three colour components, active flag.
static_assert(sizeof(tintaro::MorphKey) == 360);
static_assert(sizeof(tintaro::SharedSourceBlock) == 24);
