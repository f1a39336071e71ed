// The Windows test host: loads tintaro.p with LoadLibrary and drives it through
// the contract alone, against stand-in services of its own.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/host_abi.h"

namespace tintaro::test {

// Records one result; a failure is printed with what.
void check(bool ok, const std::string &what);

// The loaded module: its descriptor, both server entries and the shader
// operations that the shader server filled with the stand-in services.
struct Module {
    HMODULE handle = nullptr;
    const ModuleDescriptor *descriptor = nullptr;
    ServerEntry shaderEntry = nullptr;
    ServerEntry interfaceEntry = nullptr;
    ShaderOps ops{};
};

// Whether address lies inside the image of module.
bool insideModule(const void *address, HMODULE module);

// ---- Stand-in services (stand_in_services.cpp) ----

// Services the lookup pretends not to have.
struct Hidden {
    bool renderMemory = false;
    bool envelopes = false;
    bool infoMessages = false;
};
extern Hidden hidden;
// The GlobalLookup handed to the module. "LWPanelServices" is never found.
void *lookup(const char *serviceName, int32_t useClient);

// Render memory: blocks created so far, and the block of that name or null.
int renderMemoryCreates();
void *renderMemoryBlock(const char *name);

// The envelope service. A key of a stand-in envelope is a calloc'd
// keyRecordSize block, freed with free() when its envelope goes.
const EnvelopeService &envelopes();
struct KeySpec {
    double time, value;
};
// A new envelope holding keys, added through addKey.
void *newEnvelope(const std::vector<KeySpec> &keys, int32_t preBehavior = 0,
                  int32_t postBehavior = 0);
int liveEnvelopes();
int liveKeys();
// The bytes that the service's save writes for envelope.
std::vector<uint8_t> envelopeBytes(void *envelope);

// The two lines of the last error shown through "Info Messages"; cleared by clearErrors.
const std::vector<std::string> &errorLines();
void clearErrors();

// ---- Calls into the module through its operations ----

// The bytes that save writes for instance with mode.
std::vector<uint8_t> saveInstance(const Module &module, void *instance, int32_t mode = 0);
// Runs load on instance over bytes; the bytes it consumed go to *consumed.
int32_t loadInstance(const Module &module, void *instance, const std::vector<uint8_t> &bytes,
                     std::size_t *consumed = nullptr, int32_t mode = 0);

// ---- Cases ----
void descriptorCases(const Module &module);
void entryCases(Module &module);
void runtimeCases(const Module &module);
void lifecycleCases(const Module &module);
void evaluateCases(const Module &module);
void precisionCases(const Module &module);
void blockCases(const Module &module, const std::string &folder);
void presetFileCases(const Module &module, const std::string &folder);

// ---- Measurement (tintaro-windows-host --time) ----

// The best of five runs of evaluate over made-up samples, in nanoseconds per call.
double evaluateNanoseconds(const Module &module);

} // namespace tintaro::test
