/*
 * Starts a module's shader server for a check and exercises it. openSession loads the module,
 * picks the server row and fills the table of operations that the save, load and probe functions
 * take as ops. sampleBlocks turns made-up settings into data blocks, and sampleInstances loads
 * each block into an instance of its own, so that a check meets the server in several states.
 * renderProbe takes an instance through init, flags and frameUpdate, then hands records to
 * evaluateProbe, which compares a record before and after evaluate. Both probes answer with text,
 * and an empty string means that nothing broke.
 */
#include "host/validator/session.h"

#include <dlfcn.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/settings_model.h"
#include "host/loader/elf_file.h"
#include "host/loader/shader_server.h"
#include "host/scene/shader_block.h"
#include "host/services/host_services.h"
#include "host/services/memory_state.h"

namespace tintaro::host::validator {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

const double odd[] = {
    0,   1, 0.5, -0.25, 1.75, 255, 1e6, -1e6, -1, nan, std::numeric_limits<double>::denorm_min(),
    -0.0};
const double extreme[] = {1e308, -1e308, inf, -inf};

const double times[] = {0,     1.0 / 30, 12.5, -1,  -1e9, 1e9,
                        1e308, -1e308,   nan,  inf, -inf, std::numeric_limits<double>::denorm_min(),
                        -0.0};

// Every channel in use with its own mode, opacities below full, edges,
// three morph keys and envelopes on the opacities and the morph.
SettingsData richSettings(int variant) {
    // Variant 0 is a master with dynamic morph on, variant 1 a master with it off and every edge
    // threshold at 0, and variant 2 a slave.
    SettingsData settings = defaultSettings();
    settings.linkRole = variant == 2 ? roleSlave : roleMaster;
    settings.dynamicMorph = variant == 1 ? 0 : 1;
    for (int i = 0; i < channelCount; ++i) {
        settings.sourceChannel[i] = static_cast<uint8_t>((i + variant) % channelCount);
        // The factor 6 moves each variant on to other modes, so that the three together reach more
        // of them: channel 0 gets 1, 7 and 13, each modulo compositeModeCount.
        settings.compositeMode[i] =
            static_cast<uint8_t>((i + 6 * variant + 1) % compositeModeCount);
        settings.textureOpacity[i] = 40 + 10 * i;
        settings.edgeInvert[i] = (i + variant) % 2;
        settings.edgeOpacity[i] = 100 - 15 * i;
        settings.edgeThreshold[i] = variant == 1 ? 0.0 : 0.25 * (i % 4);
    }
    settings.keys.assign(3, defaultMorphKey());
    for (int k = 0; k < 3; ++k)
        for (int s = 0; s < spectrumCount; ++s)
            for (int j = 0; j < pointCount; ++j) {
                MorphKey &key = settings.keys[static_cast<std::size_t>(k)];
                // Neighbouring points alternate, and the pattern shifts by one from key to key, so
                // a point that is active in one key is inactive in the next.
                key.active[s][j] = (j + s + k) % 2 == 0 ? 1 : 0;
                // The factors spread the colours over the byte range and keep points, components
                // and keys apart. For j = 1, c = 2, k = 1, s = 0 the sum is 37 + 182 + 53 = 272,
                // stored as 16.
                for (int c = 0; c < 3; ++c)
                    key.colors[s][j][c] =
                        static_cast<uint8_t>((37 * j + 91 * c + 53 * k + s) % 256);
            }
    const EnvelopeData ramp{envelopeBehaviorRepeat,
                            envelopeBehaviorLinear,
                            0,
                            {{envelopeShapeTcb, 0.0, 20.0, 0, 0, 0},
                             {envelopeShapeLinear, 1.0, 100.0, 0, 0, 0},
                             {envelopeShapeStepped, 2.0, 60.0, 0.5, -0.5, 30}}};
    const EnvelopeData morph{
        envelopeBehaviorConstant,
        envelopeBehaviorRepeat,
        0,
        {{envelopeShapeTcb, 0.0, 0.0, 0, 0, 0}, {envelopeShapeTcb, 1.0, 2.0, 0, 0, 0}}};
    settings.envelopes[static_cast<std::size_t>(envelopeSlotIndex(groupTextureOpacity, 0))] = ramp;
    settings.envelopes[static_cast<std::size_t>(envelopeSlotIndex(groupEdgeThreshold, 3))] = ramp;
    settings.envelopes[morphSlot] = morph;
    return settings;
}

// A path without a slash names a file in the working directory, as the loader has it.
std::string filePath(const std::string &path) {
    // dlopen searches the library path for a name without a slash and would not look in the
    // working directory; "mod.so" therefore becomes "./mod.so".
    return path.find('/') == std::string::npos ? "./" + path : path;
}

bool isNan(double value) { return std::isnan(value); }

} // namespace

RawModule openRaw(const std::string &modulePath) {
    RawModule raw;
    // The file first: glibc calls a module for another machine "No such file or directory".
    if (Result<void> file = checkSharedObjectFile(filePath(modulePath)); !file) {
        raw.error = modulePath + ": " + file.error().message;
        return raw;
    }
    // RTLD_NOW resolves every function here, so a missing symbol fails the load and not some later
    // call. RTLD_LOCAL keeps the module's symbols from serving objects loaded afterwards. The
    // module's constructors run inside this call.
    raw.handle = dlopen(filePath(modulePath).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (raw.handle == nullptr) {
        // dlerror may return null, and a std::string must not be built from a null pointer.
        const char *text = dlerror();
        raw.error = text == nullptr ? "unknown reason" : text;
    }
    return raw;
}

Result<Session> openSession(const std::string &modulePath, bool enter) {
    auto host = std::make_unique<HostServices>();
    host->messages.setPrinted(false);
    Result<LoadedModule> module = loadModule(modulePath);
    if (!module) return module.error();
    const ServerRecord *shader = nullptr;
    // The table has no count; a row with a null entry ends it. The first row of the shader class
    // wins, and later ones are not looked at.
    for (const ServerRecord *row = module->descriptor().servers; row->entry != nullptr; ++row)
        if (std::strcmp(row->className, shaderClassName) == 0) {
            shader = row;
            break;
        }
    if (shader == nullptr) return failure("the module has no ShaderHandler server");
    // Braced initialisers are evaluated left to right, so shader->name is read after module has
    // been moved from. The row is reached through the pointer taken before, not through module.
    // The ops start out empty, so a slot the server does not fill can be told from a filled one.
    Session session{
        std::move(host), std::move(module).value(), shader->name, shader->entry, nullptr, {}};
    session.interfaceEntry = session.module.findServer(interfaceClassName, session.serverName);
    // Without enter the ops stay empty, and the caller must not call through them until it has
    // entered the server itself.
    if (!enter) return session;
    if (Result<void> entered = enterServer(*session.host, session.module, modulePath,
                                           shaderClassName, session.serverName, &session.ops);
        !entered)
        return entered.error();
    // A negative slot means that none is empty. Checking here lets later code call any operation
    // without testing its pointer first.
    if (const int slot = firstEmptySlot(session.ops); slot >= 0)
        return failure("the shader server left slot " + std::to_string(slot) + " empty");
    return session;
}

Verdict withoutSession(const Error &error) {
    return skipped("needs a started shader server: " + describe(error));
}

// The state handed to the module belongs to memory, which therefore has to live until save
// returns. The bytes are copied whatever save returned, so result tells a caller whether they come
// from a save that succeeded.
Saved saveBytes(const ShaderOps &ops, void *instance) {
    MemorySaveState memory;
    const SaveState state = memory.state();
    Saved saved;
    saved.result = ops.save(instance, &state);
    saved.bytes = memory.bytes();
    return saved;
}

int32_t loadBytes(const ShaderOps &ops, void *instance, std::span<const uint8_t> bytes) {
    MemoryLoadState memory(bytes);
    const LoadState state = memory.state();
    return ops.load(instance, &state);
}

// Built on the first call and kept until the process ends, so the reference stays valid. A variant
// that settingsBlock refuses is left out, and the list may then hold fewer than three blocks.
const std::vector<std::vector<uint8_t>> &sampleBlocks() {
    static const std::vector<std::vector<uint8_t>> blocks = [] {
        std::vector<std::vector<uint8_t>> made;
        for (int variant = 0; variant < 3; ++variant)
            if (Result<std::vector<uint8_t>> block = settingsBlock(richSettings(variant)))
                made.push_back(std::move(block).value());
        return made;
    }();
    return blocks;
}

std::vector<void *> sampleInstances(const ShaderOps &ops) {
    std::vector<void *> instances;
    if (void *fresh = ops.create()) instances.push_back(fresh);
    for (const std::vector<uint8_t> &block : sampleBlocks()) {
        void *instance = ops.create();
        if (instance == nullptr) continue;
        // The result is ignored on purpose: an instance whose load was refused stays in the list,
        // in whatever state the module left it, and must still stand being used and destroyed.
        loadBytes(ops, instance, block);
        instances.push_back(instance);
    }
    return instances;
}

std::string stateName(std::size_t index) {
    return index == 0 ? "a new instance" : "sample state " + std::to_string(index);
}

// Returns a reference, so the same function reads and writes a field. Valid indexes are 0 to 8.
// The facing cosine comes last, which lets loops up to recordFieldCount - 1 cover just the fields
// that evaluate may change.
double &recordField(ShadingRecord &record, int field) {
    switch (field) {
    case 0:
    case 1:
    case 2:
        return record.color[field];
    case 3:
        return record.luminosity;
    case 4:
        return record.diffuse;
    case 5:
        return record.specular;
    case 6:
        return record.reflectivity;
    case 7:
        return record.transparency;
    default:
        return record.facingCosine;
    }
}

const char *recordFieldName(int field) {
    // The order must match the cases of recordField, and field must lie in 0 to 8, since the index
    // is not checked.
    static const char *const names[recordFieldCount] = {
        "red",      "green",        "blue",         "luminosity",   "diffuse",
        "specular", "reflectivity", "transparency", "facing cosine"};
    return names[field];
}

std::span<const double> oddValues() { return odd; }
std::span<const double> extremeValues() { return extreme; }
std::span<const double> oddTimes() { return times; }

ShadingRecord uniformRecord(double value, double facing) {
    ShadingRecord record{};
    for (int field = 0; field < recordFieldCount - 1; ++field)
        recordField(record, field) = value;
    record.facingCosine = facing;
    return record;
}

std::string evaluateProbe(const ShaderOps &ops, void *instance, const ShadingRecord &in) {
    // The record at the start of a larger one, as a host may embed it.
    struct Embedded {
        ShadingRecord record;
        unsigned char after[64];
    } embedded;
    // The fill comes before the record is copied in, so the 64 bytes behind it keep the pattern
    // 0x5a. A byte that differs after the call was written by evaluate.
    std::memset(&embedded, 0x5a, sizeof embedded);
    embedded.record = in;
    ops.evaluate(instance, &embedded.record);
    ShadingRecord &out = embedded.record;
    for (unsigned char byte : embedded.after)
        if (byte != 0x5a) return "evaluate wrote past the end of the shading record";
    // Bit for bit: a -0 or another NaN in its place is a change too.
    if (std::bit_cast<uint64_t>(out.facingCosine) != std::bit_cast<uint64_t>(in.facingCosine))
        return "evaluate changed the read-only facing cosine";
    // The colour counts as one value, because a NaN in one component may spread to the others when
    // they are mixed. With NaN in red alone, NaN in blue is accepted; NaN in diffuse alone does
    // not excuse NaN in specular.
    const bool colourNanIn = isNan(in.color[0]) || isNan(in.color[1]) || isNan(in.color[2]);
    for (int field = 0; field < recordFieldCount - 1; ++field) {
        // recordField takes a record it may change, and in is const, hence the copy.
        ShadingRecord copy = in;
        const bool nanIn = field < 3 ? colourNanIn : isNan(recordField(copy, field));
        if (!nanIn && isNan(recordField(out, field)))
            return std::string("evaluate wrote NaN into ") + recordFieldName(field) +
                   " where none came in";
    }
    return {};
}

// Keeps the order init, flags, frameUpdate, evaluate and stops at the first step that breaks a
// rule, so the text names the earliest cause. What flags returns is not judged; the call itself is
// the test.
std::string renderProbe(const ShaderOps &ops, void *instance, int32_t frame, double time) {
    if (const int32_t result = ops.init(instance); result != 0)
        return "init returned " + std::to_string(result);
    ops.flags(instance);
    if (const int32_t result = ops.frameUpdate(instance, frame, time); result != 0)
        return "frameUpdate returned " + std::to_string(result);
    const ShadingRecord records[] = {uniformRecord(0.5, 1), uniformRecord(0, 0),
                                     uniformRecord(1, 0.3), uniformRecord(0.9, 0.7)};
    for (const ShadingRecord &record : records)
        if (std::string broken = evaluateProbe(ops, instance, record); !broken.empty())
            return broken;
    return {};
}

std::string describeBytes(std::span<const uint8_t> bytes, std::size_t max) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x";
    // Two digits a byte, high half first: the bytes 0x1f, 0xa0 give "0x1fa0". Nine bytes with max
    // 8 give sixteen digits and "...", and no bytes at all give "0x".
    for (std::size_t i = 0; i < bytes.size() && i < max; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    if (bytes.size() > max) text += "...";
    return text;
}

} // namespace tintaro::host::validator
