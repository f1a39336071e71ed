// What the checks share inside their child: the module started as a host
// starts it, instances, their saved bytes and probes of their rendering.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/host_abi.h"
#include "host/errors/result.h"
#include "host/loader/module_loader.h"
#include "host/services/host_services.h"
#include "host/validator/validator.h"

namespace tintaro::host::validator {

struct Session {
    // The host the module is entered with (on the heap: the binding stays
    // put as the session moves); its messages are not printed.
    std::unique_ptr<HostServices> host;
    LoadedModule module;
    std::string serverName;     // of the first ShaderHandler row
    ServerEntry shaderEntry;    // that row's entry
    ServerEntry interfaceEntry; // the ShaderInterface of the same name, or null
    ShaderOps ops;              // filled by shaderEntry with version 1
};

// Loads the module (checks and startup included), finds its first
// ShaderHandler server and, with enter, enters it with version 1; every slot
// must then be filled. Entries the checks make themselves pass
// enterWith(*session.host).
Result<Session> openSession(const std::string &modulePath, bool enter = true);
// The verdict of a check that could not get a session.
Verdict withoutSession(const Error &error);

// The bytes save writes for instance with mode 0, and save's result.
struct Saved {
    int32_t result = 0;
    std::vector<uint8_t> bytes;
};
Saved saveBytes(const ShaderOps &ops, void *instance);
// load of bytes with mode 0; load's result.
int32_t loadBytes(const ShaderOps &ops, void *instance, std::span<const uint8_t> bytes);

// Data blocks worth loading: rich settings in this contract's data block
// format (every channel in use, all composite modes, morph keys,
// envelopes, a slave). A module that stores another format sees hostile data.
const std::vector<std::vector<uint8_t>> &sampleBlocks();

// An instance per sample state: a new one, then one per sample block loaded.
// The caller destroys them.
std::vector<void *> sampleInstances(const ShaderOps &ops);

// Destroys the instances (null ones aside) at scope end.
struct Instances {
    const ShaderOps &ops;
    std::vector<void *> list;
    ~Instances() {
        for (void *instance : list)
            if (instance != nullptr) ops.destroy(instance);
    }
};
// How reasons name the instances of sampleInstances by index.
std::string stateName(std::size_t index);

// The nine fields of a shading record, by index, and their names.
inline constexpr int recordFieldCount = 9;
double &recordField(ShadingRecord &record, int field);
const char *recordFieldName(int field);
// Values that a careless evaluate trips over: 0, 1, out of range, large,
// negative, NaN, a subnormal and -0; and the extremes, infinities and +-1e308.
std::span<const double> oddValues();
std::span<const double> extremeValues();
// Times and frame numbers that a careless frameUpdate trips over.
std::span<const double> oddTimes();

// evaluate on a copy of in placed at the start of a larger record; empty
// when evaluate kept the rules, else what it broke: a NaN written into a
// field (or the colour) that held none, the read-only facing cosine changed,
// or bytes past the record written.
std::string evaluateProbe(const ShaderOps &ops, void *instance, const ShadingRecord &in);
// A record with every field at value and the facing cosine at facing.
ShadingRecord uniformRecord(double value, double facing);

// init, flags, frameUpdate (which must give 0) and a few evaluates of
// ordinary records; empty when all kept the rules, else what went wrong.
std::string renderProbe(const ShaderOps &ops, void *instance, int32_t frame, double time);

// A generator for the check's seed.
inline std::mt19937_64 generator(const CheckInput &input) { return std::mt19937_64(input.seed); }

// "0x" and hex digits of the bytes, for reasons: at most max bytes shown.
std::string describeBytes(std::span<const uint8_t> bytes, std::size_t max = 8);

// Loads the module without starting it, for the checks of its files and
// tables; an empty handle with the loader's reason when that fails.
struct RawModule {
    void *handle = nullptr;
    std::string error;
};
RawModule openRaw(const std::string &modulePath);

} // namespace tintaro::host::validator
