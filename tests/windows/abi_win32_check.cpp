// Compiled by i686-w64-mingw32-g++ only (never linked): the contract under the
// 32-bit Windows layout rules, which a host built with the platform's own
// compiler shares. Unlike 32-bit Linux, a double inside a struct is aligned
// to 8 bytes there.
#include <cstddef>

#include "core/host_abi.h"
#include "core/panel_abi.h"

static_assert(sizeof(void *) == 4, "compile this file for 32-bit Windows");

static_assert(sizeof(ModuleDescriptor) == 24);
static_assert(offsetof(ModuleDescriptor, sync) == 0 && offsetof(ModuleDescriptor, sysVersion) == 4);
static_assert(offsetof(ModuleDescriptor, machine) == 8 &&
              offsetof(ModuleDescriptor, startup) == 12);
static_assert(offsetof(ModuleDescriptor, shutdown) == 16 &&
              offsetof(ModuleDescriptor, servers) == 20);

static_assert(sizeof(ServerRecord) == 12);
static_assert(offsetof(ServerRecord, name) == 4 && offsetof(ServerRecord, entry) == 8);

static_assert(sizeof(LoadState) == 12 && sizeof(SaveState) == 12);
static_assert(offsetof(LoadState, userData) == 4 && offsetof(LoadState, read) == 8);
static_assert(offsetof(SaveState, userData) == 4 && offsetof(SaveState, write) == 8);

static_assert(sizeof(ShadingRecord) == 72);
static_assert(offsetof(ShadingRecord, luminosity) == 24 && offsetof(ShadingRecord, diffuse) == 32);
static_assert(offsetof(ShadingRecord, specular) == 40 &&
              offsetof(ShadingRecord, reflectivity) == 48);
static_assert(offsetof(ShadingRecord, transparency) == 56 &&
              offsetof(ShadingRecord, facingCosine) == 64);

static_assert(sizeof(ShaderOps) == 40);
static_assert(offsetof(ShaderOps, create) == 0 && offsetof(ShaderOps, copy) == 8);
static_assert(offsetof(ShaderOps, load) == 12 && offsetof(ShaderOps, save) == 16);
static_assert(offsetof(ShaderOps, init) == 20 && offsetof(ShaderOps, frameUpdate) == 28);
static_assert(offsetof(ShaderOps, evaluate) == 32 && offsetof(ShaderOps, flags) == 36);

static_assert(offsetof(RenderMemoryService, find) == 16 &&
              offsetof(RenderMemoryService, create) == 20);
static_assert(offsetof(InfoMessageService, error) == 4);

static_assert(sizeof(EnvelopeService) == 48);
static_assert(offsetof(EnvelopeService, create) == 4 && offsetof(EnvelopeService, destroy) == 8);
static_assert(offsetof(EnvelopeService, copy) == 12 && offsetof(EnvelopeService, evaluate) == 24);
static_assert(offsetof(EnvelopeService, edit) == 28 && offsetof(EnvelopeService, load) == 32);
static_assert(offsetof(EnvelopeService, save) == 36 && offsetof(EnvelopeService, addKey) == 44);

static_assert(offsetof(EnvelopeRecord, keyCount) == 4 && offsetof(EnvelopeRecord, envWord1) == 8);
static_assert(offsetof(EnvelopeRecord, envWord2) == 12 && offsetof(EnvelopeRecord, envWord3) == 16);

static_assert(sizeof(EnvelopeDescriptor) == 200);
static_assert(offsetof(EnvelopeDescriptor, title) == 4 && offsetof(EnvelopeDescriptor, name) == 8);
static_assert(offsetof(EnvelopeDescriptor, zero) == 12 &&
              offsetof(EnvelopeDescriptor, scale) == 16);
static_assert(offsetof(EnvelopeDescriptor, reserved) == 20);

// The key record's doubles start at 8, not 4 as on 32-bit Linux; the
// host's own fields take the difference, so the record is still
// keyRecordSize bytes and a host may take sizeof(KeyRecord) for the block.
static_assert(offsetof(KeyRecord, next) == 0 && offsetof(KeyRecord, keyReal1) == 8);
static_assert(offsetof(KeyRecord, keyReal2) == 16 && offsetof(KeyRecord, keyReal3) == 24);
static_assert(offsetof(KeyRecord, keyReal4) == 32 && offsetof(KeyRecord, keyWord2) == 40);
static_assert(offsetof(KeyRecord, keyWord1) == 44 && offsetof(KeyRecord, hostFields) == 48);
static_assert(offsetof(KeyRecord, hostFields) <= keyRecordSize);
static_assert(sizeof(KeyRecord) == keyRecordSize && alignof(KeyRecord) == 8);

// The toolkit's table and control handles; a control value's union holds a
// double, so its value starts at 8 here (4 on 32-bit Linux).
static_assert(sizeof(PanelServices) == 48 && offsetof(PanelServices, addControl) == 20);
static_assert(offsetof(PanelServices, globalLookup) == 44);
static_assert(sizeof(PanelControl) == 12 && offsetof(PanelControl, set) == 8);
static_assert(sizeof(ControlDesc) == 16 && offsetof(ControlDesc, param) == 4);
static_assert(sizeof(ControlValue) == 24 && offsetof(ControlValue, value) == 8);
