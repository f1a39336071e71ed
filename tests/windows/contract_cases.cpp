// The contract's cases: descriptor and servers, entry results, the C runtime
// the module allocates from, lifecycle and copy, evaluate, data blocks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <xmmintrin.h>

#include "tests/windows/windows_host.h"

namespace tintaro::test {

namespace {

std::string hex(uintptr_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// ---- Data blocks, by the offsets of the block layout ----

constexpr std::size_t linkRoleAt = 4, sourceChannelAt = 5, compositeModeAt = 11;
// Each field group holds one value per channel, six in a row: 4-byte opacities from 17 end at 41,
// where the inverts start, and 8-byte thresholds from 89 end at 137. The 360 bytes from there to
// 497 are as long as one key.
constexpr std::size_t textureOpacityAt = 17, edgeInvertAt = 41, edgeOpacityAt = 65;
constexpr std::size_t edgeThresholdAt = 89, fixedPartBytes = 497, keyBytes = 360;
// The colours take 216 bytes, 72 to 287: 12 spectra of 6 points with 3 bytes each. The active
// flags follow with one byte per point, 72 in all, which ends the key at 360.
constexpr std::size_t keyActiveAt = 288, keyColorsAt = 72;
constexpr int envelopeSlots = 19, morphSlot = 18, edgeThresholdSlot = 12;

// Stores the low byte first whatever the machine's own order: 1025 becomes 01 04 00 00. It
// overwrites in place, so bytes must already reach at + 4.
void putI32(std::vector<uint8_t> &bytes, std::size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

void putF64(std::vector<uint8_t> &bytes, std::size_t at, double value) {
    uint64_t bits = 0;
    // Copying the bits avoids reading a double through an integer pointer. 1.0 ends up as six zero
    // bytes followed by F0 3F.
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t getI32(const std::vector<uint8_t> &bytes, std::size_t at) {
    // The value is gathered unsigned, so shifting a byte into the top bit is well defined.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return static_cast<int32_t>(value);
}

// A block of the current layout, field group by field group.
struct Block {
    std::vector<uint8_t> fixed;             // version .. blendedKey
    std::vector<std::vector<uint8_t>> keys; // 360 bytes each
    int32_t dynamicMorph = 1;
    // Raw handles that Block never destroys. Copying a Block copies just the handles, and whoever
    // fills a slot has to destroy the envelope after taking the bytes.
    std::vector<void *> envelopes = std::vector<void *>(envelopeSlots, nullptr);

    // Writes the parts in the order load reads them. Each slot gets a presence byte, and the
    // envelope's saved data follows only when that byte is 1.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out = fixed;
        // Makes room for the key count and the morph word, which the next two calls write in
        // place. A fixed part that is still empty is filled with zeros.
        out.resize(fixedPartBytes + 8);
        putI32(out, fixedPartBytes, static_cast<int32_t>(keys.size()));
        putI32(out, fixedPartBytes + 4, dynamicMorph);
        for (const auto &key : keys)
            out.insert(out.end(), key.begin(), key.end());
        for (void *envelope : envelopes) {
            out.push_back(envelope != nullptr ? 1 : 0);
            if (envelope != nullptr) {
                const std::vector<uint8_t> data = envelopeBytes(envelope);
                out.insert(out.end(), data.begin(), data.end());
            }
        }
        return out;
    }
};

// An instance that destroy releases at the end of the scope.
class Instance {
  public:
    // Keeps a reference, not a copy: module must outlive the instance, and destroy goes through
    // whatever table module.ops holds by then.
    explicit Instance(const Module &module) : module_(module), handle_(module.ops.create()) {
        if (handle_ == nullptr) {
            std::printf("create returned null\n");
            std::exit(1);
        }
    }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;
    ~Instance() {
        if (handle_ != nullptr) module_.ops.destroy(handle_);
    }
    void *get() const { return handle_; }
    // Ends the instance before its scope does. The cleared handle tells the destructor that
    // nothing is left to release, and a second call is not allowed for.
    void destroy() {
        module_.ops.destroy(handle_);
        handle_ = nullptr;
    }

  private:
    const Module &module_;
    void *handle_;
};

// The block of a new instance, split into its parts.
Block newInstanceBlock(const Module &module) {
    Instance instance(module);
    const std::vector<uint8_t> bytes = saveInstance(module, instance.get());
    Block block;
    // A save too short to hold one key gives an empty Block, so the ranges below never run past
    // the end.
    if (bytes.size() < fixedPartBytes + 8 + keyBytes) return block;
    block.fixed.assign(bytes.begin(), bytes.begin() + fixedPartBytes);
    block.keys.emplace_back(bytes.begin() + fixedPartBytes + 8,
                            bytes.begin() + fixedPartBytes + 8 + keyBytes);
    return block;
}

// Loads block into a new instance and readies it for a frame at time 0.
void prepare(const Module &module, void *instance, const Block &block) {
    // The calls build on each other: load sets the data, init and flags ready the instance, and
    // frameUpdate settles the values for the frame that evaluate then uses.
    check(loadInstance(module, instance, block.bytes()) == 0, "load returns 0");
    check(module.ops.init(instance) == 0, "init returns 0");
    // Called for its place in the sequence. Cases that compare the value ask for it again.
    module.ops.flags(instance);
    check(module.ops.frameUpdate(instance, 0, 0.0) == 0, "frameUpdate returns 0");
}

// An absolute tolerance fits because the compared values lie around 0 to 1. It forgives rounding
// in the last digits but still catches a table entry that is off by one, a step of about 0.0039.
bool equalish(double a, double b) { return std::fabs(a - b) < 1e-12; }

} // namespace

void descriptorCases(const Module &module) {
    const ModuleDescriptor &descriptor = *module.descriptor;
    check(insideModule(&descriptor, module.handle), "_mod_descrip lies in the module");
    check(descriptor.sync == moduleSyncWord, "sync word " + hex(descriptor.sync));
    check(descriptor.sysVersion == moduleSysVersion,
          "system version " + hex(descriptor.sysVersion));
    check(descriptor.machine == moduleMachine, "machine word " + hex(descriptor.machine));
    check(descriptor.startup != nullptr && descriptor.startup() == moduleStartupResult,
          "startup returns 4");
    check(descriptor.shutdown != nullptr, "shutdown is there");
    // There is no result to compare; the case shows only that the call returns.
    if (descriptor.shutdown != nullptr) descriptor.shutdown();

    const char *const classNames[] = {"ShaderHandler", "ShaderInterface"};
    const ServerRecord *servers = descriptor.servers;
    check(servers != nullptr && insideModule(servers, module.handle), "server table in the module");
    // The row checks below would read through the null pointer.
    if (servers == nullptr) return;
    for (std::size_t i = 0; i < std::size(classNames); ++i) {
        const ServerRecord &row = servers[i];
        const std::string at = "server row " + std::to_string(i);
        check(row.className != nullptr && std::strcmp(row.className, classNames[i]) == 0,
              at + " class " + classNames[i]);
        check(row.name != nullptr && std::strcmp(row.name, "Tintaro") == 0, at + " name Tintaro");
        check(row.entry != nullptr &&
                  insideModule(reinterpret_cast<const void *>(row.entry), module.handle),
              at + " entry in the module");
    }
    // The module loader's search walks the rows until it meets a null entry, so without this end
    // row it would run past the table.
    const ServerRecord &end = servers[std::size(classNames)];
    check(end.className == nullptr && end.name == nullptr && end.entry == nullptr,
          "server table ends after two rows");
}

// Works through the shader entry first and the interface entry second. The row with all services
// comes last in its table because it fills module.ops, through which the instance further down and
// later cases call.
void entryCases(Module &module) {
    const struct {
        const char *what;
        int32_t version;
        bool hideMemory, hideEnvelopes;
        int32_t expected;
    } shaderRows[] = {
        {"version 2", 2, false, false, serverBadVersion},
        {"version 0", 0, false, false, serverBadVersion},
        {"no render memory", 1, true, false, serverMissingService},
        {"no envelope service", 1, false, true, serverMissingService},
        {"all services", 1, false, false, serverOk},
    };
    for (const auto &row : shaderRows) {
        hidden.renderMemory = row.hideMemory;
        hidden.envelopes = row.hideEnvelopes;
        ShaderOps ops;
        // A nonzero pattern, so that a refusing entry is caught even if it merely clears the
        // table. The copy taken here has to match byte for byte afterwards.
        std::memset(&ops, 0xa5, sizeof ops);
        ShaderOps untouched;
        std::memcpy(&untouched, &ops, sizeof ops);
        const int32_t result = module.shaderEntry(row.version, lookup, &ops, nullptr);
        check(result == row.expected,
              std::string("shader entry, ") + row.what + ": result " + std::to_string(result));
        if (row.expected != serverOk) {
            check(std::memcmp(&ops, &untouched, sizeof ops) == 0,
                  std::string("shader entry, ") + row.what + ": table left unfilled");
            continue;
        }
        // A table of functions in slot order, slot 0 first, as the contract lays it out.
        const void *slots[10];
        // Ten pointers make up the whole table, 40 bytes on 32-bit Windows. A function added to
        // ShaderOps stops the build here until the slot count is raised.
        static_assert(sizeof slots == sizeof ops);
        std::memcpy(slots, &ops, sizeof ops);
        for (std::size_t slot = 0; slot < std::size(slots); ++slot)
            check(insideModule(slots[slot], module.handle),
                  "shader operation " + std::to_string(slot) + " lies in the module");
        module.ops = ops;
    }
    // The flags are shared by every lookup, so one left set would hide a service from the cases
    // that follow.
    hidden = Hidden{};

    const struct {
        const char *what;
        int32_t version;
        bool hideInfo;
        int32_t expected;
        bool errorShown;
    } interfaceRows[] = {
        {"version 2", 2, false, serverBadVersion, false},
        {"no info messages", 1, true, serverMissingService, false},
        {"no panel services", 1, false, serverMissingService, true},
    };
    Instance instance(module);
    // The last row hides nothing, and the panel services are still expected to be missing. With
    // the info messages at hand, the entry can now show why it refuses, which it cannot in the row
    // before.
    for (const auto &row : interfaceRows) {
        hidden.infoMessages = row.hideInfo;
        // Leaves in the log just the lines that this row causes.
        clearErrors();
        // The third argument is an instance here, where the shader entry takes a table to fill.
        const int32_t result = module.interfaceEntry(row.version, lookup, instance.get(), nullptr);
        check(result == row.expected,
              std::string("interface entry, ") + row.what + ": result " + std::to_string(result));
        // Rows without an error are compared with an empty list, so an unexpected message fails
        // them too.
        const std::vector<std::string> expectedLines =
            row.errorShown ? std::vector<std::string>{"Unable to activate global LWPanelServices",
                                                      "please add plugin lwpanels.p"}
                           : std::vector<std::string>{};
        check(errorLines() == expectedLines,
              std::string("interface entry, ") + row.what + ": the error shown");
    }
    hidden = Hidden{};
}

namespace {

// The library that image imports function from by name, and the address the
// loader bound it to; an empty name when image does not import it.
struct Import {
    std::string library;
    const void *bound = nullptr;
};

// Reads the import table of an image that is already loaded. Its headers store offsets from the
// image's start, which is why base is added to each one before use.
Import importOf(HMODULE image, const char *function) {
    const auto *base = reinterpret_cast<const unsigned char *>(image);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // An image without imports has no table to walk. The empty result then fails the comparison of
    // library names.
    if (imports.VirtualAddress == 0) return {};
    for (const auto *library =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        // Two arrays run side by side for each library: this one keeps the names, while the loader
        // has overwritten the other with the addresses it found. They must advance together, or a
        // name would be paired with another function's address.
        const auto *names =
            reinterpret_cast<const IMAGE_THUNK_DATA *>(base + library->OriginalFirstThunk);
        const auto *bound = reinterpret_cast<const IMAGE_THUNK_DATA *>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++bound) {
            // An import by ordinal has no name, and its value is a number, not an offset that
            // could be followed.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto *byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char *>(byName->Name), function) == 0)
                return {reinterpret_cast<const char *>(base + library->Name),
                        reinterpret_cast<const void *>(bound->u1.Function)};
        }
    }
    return {};
}

} // namespace

// Key records cross the module boundary: the module callocs them, the host
// frees them. That is sound only while both use one C runtime's heap.
void runtimeCases(const Module &module) {
    const HMODULE msvcrt = GetModuleHandleA("msvcrt.dll");
    check(msvcrt != nullptr, "msvcrt.dll is loaded");
    if (msvcrt == nullptr) return;
    const struct {
        const char *who;
        HMODULE image;
        const char *function;
    } rows[] = {{"the module", module.handle, "calloc"}, {"this host", nullptr, "free"}};
    for (const auto &row : rows) {
        // With a null argument GetModuleHandleA gives the image of the running program, which is
        // what the null in the second row stands for.
        const HMODULE image = row.image != nullptr ? row.image : GetModuleHandleA(nullptr);
        const Import import = importOf(image, row.function);
        const std::string what = std::string(row.who) + "'s " + row.function;
        // The case of a DLL's name in an import table is not fixed, hence the comparison without
        // case. A function that is not imported at all leaves the name empty and fails here.
        check(_stricmp(import.library.c_str(), "msvcrt.dll") == 0,
              what + " comes from msvcrt.dll, not from '" + import.library + "'");
        // The name tells only what was asked for. Comparing the bound address with the one
        // msvcrt.dll exports shows where a call really goes.
        check(import.bound == reinterpret_cast<const void *>(GetProcAddress(msvcrt, row.function)),
              what + " is bound to msvcrt.dll's");
    }
}

void lifecycleCases(const Module &module) {
    // The checks work with differences from these counts, so envelopes that live outside this case
    // do not disturb them. The inner scope ends all instances before the last two checks.
    const int envelopesBefore = liveEnvelopes();
    const int keysBefore = liveKeys();
    {
        Instance first(module), second(module);
        check(first.get() != second.get(), "two creates give two instances");
        check(module.ops.flags(first.get()) == 3, "flags of a new instance is 3 (Color in use)");

        // One create over two inits means the block was absent before the first. Had it already
        // been there, the difference would be 0 and the check would fail.
        const int createsBefore = renderMemoryCreates();
        check(module.ops.init(first.get()) == 0 && module.ops.init(second.get()) == 0,
              "init returns 0");
        check(renderMemoryCreates() - createsBefore == 1 && renderMemoryBlock("Tintaro") != nullptr,
              "the first init creates the shared block \"Tintaro\", the second finds it");
        module.ops.cleanup(first.get());

        // A source with two keys, a changed mode and an envelope.
        Block block = newInstanceBlock(module);
        block.fixed[compositeModeAt] = 2;
        block.keys.push_back(block.keys[0]);
        // The changed byte tells the second key from the first, so a copy that repeats one key is
        // noticed.
        block.keys[1][keyColorsAt] = 77;
        block.envelopes[0] = newEnvelope({{0, 40}, {1, 90}});
        const std::vector<uint8_t> bytes = block.bytes();
        // The bytes already contain the envelope's data. Destroying the test's own envelope at
        // once leaves only those that load creates in the counts below.
        envelopes().destroy(block.envelopes[0]);

        Instance source(module);
        check(loadInstance(module, source.get(), bytes) == 0, "load of the copy source");
        // The destination's own envelope must go when the copy replaces it.
        Block other = newInstanceBlock(module);
        other.envelopes[5] = newEnvelope({{0, 10}});
        const std::vector<uint8_t> otherBytes = other.bytes();
        envelopes().destroy(other.envelopes[5]);
        check(loadInstance(module, second.get(), otherBytes) == 0, "load of the copy destination");

        check(module.ops.copy(source.get(), second.get()) == 0, "copy returns 0");
        check(saveInstance(module, second.get()) == bytes, "the copy saves the source's block");
        // The source's envelope and the destination's old one also made two before the copy. Now 3
        // would mean that the old one was kept, and 1 that both instances share a single envelope.
        check(liveEnvelopes() - envelopesBefore == 2, "source and copy hold one envelope each");
        // If copy had only taken over pointers, this would pull the envelope and keys out from
        // under the copy, and the next save would differ.
        source.destroy();
        check(saveInstance(module, second.get()) == bytes,
              "the copy is intact after the source is destroyed");
        check(liveEnvelopes() - envelopesBefore == 1, "destroy releases the source's envelope");
    }
    check(liveEnvelopes() == envelopesBefore, "no envelope outlives its instances");
    check(liveKeys() == keysBefore, "no envelope key outlives its envelope");
}

void evaluateCases(const Module &module) {
    using Composite = double (*)(double base, double top);
    // The function at index m is the expected result of composite mode m, for modes 0 to 8. base
    // is the sample's own colour and top the spectrum's. Index 5 caps the sum at 1, and index 6
    // stops the difference at 0.
    const Composite composites[] = {
        [](double, double t) { return t; },
        [](double b, double t) { return b * t; },
        [](double b, double t) { return 1 - (1 - b) * (1 - t); },
        [](double b, double t) { return b * (1 - (1 - b) * (1 - t)) + (1 - b) * (b * t); },
        [](double b, double t) { return b - t >= 0 ? b - t : t - b; },
        [](double b, double t) { return b + t > 1.0 ? 1.0 : b + t; },
        [](double b, double t) { return b - t < 0 ? 0 : b - t; },
        [](double b, double t) { return b < t ? b : t; },
        [](double b, double t) { return b < t ? t : b; },
    };
    // The default Color spectrum runs from blue (entry 0) to red (entry 255):
    // entry x is (x, 0, 255 - x); its alpha spectrum is empty, so alpha is 255.
    const struct {
        // The opacities are percentages. The rows with threshold 0.5 come in pairs that differ
        // only in invert, once with the facing value below the threshold and once above it.
        int mode, textureOpacity, edgeOpacity, invert;
        double threshold, facing;
        double color[3];
    } rows[] = {
        {0, 100, 100, 0, 1.0, 1.0, {0.5, 0.25, 1.0}}, {1, 100, 100, 0, 1.0, 1.0, {0.5, 0.25, 1.0}},
        {2, 100, 100, 0, 1.0, 1.0, {0.2, 0.9, 0.4}},  {3, 100, 100, 0, 1.0, 1.0, {0.2, 0.9, 0.4}},
        {4, 100, 100, 0, 1.0, 1.0, {0.7, 0.1, 0.3}},  {5, 100, 100, 0, 1.0, 1.0, {0.7, 0.1, 0.9}},
        {6, 100, 100, 0, 1.0, 1.0, {0.7, 0.1, 0.3}},  {7, 100, 100, 0, 1.0, 1.0, {0.6, 0.3, 0.2}},
        {8, 100, 100, 0, 1.0, 1.0, {0.6, 0.3, 0.2}},  {0, 50, 100, 0, 1.0, 1.0, {0.5, 0.25, 1.0}},
        {0, 100, 0, 0, 0.5, 0.25, {0.5, 0.25, 1.0}},  {0, 100, 0, 1, 0.5, 0.25, {0.5, 0.25, 1.0}},
        {0, 100, 0, 0, 0.5, 0.6, {0.5, 0.25, 1.0}},   {0, 100, 0, 1, 0.5, 0.6, {0.5, 0.25, 1.0}},
        {1, 40, 30, 0, 0.8, 0.2, {0.9, 0.8, 0.7}},    {0, 0, 100, 0, 1.0, 1.0, {0.3, 0.3, 0.3}},
    };
    const Block defaults = newInstanceBlock(module);
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const auto &row = rows[r];
        Block block = defaults;
        block.fixed[compositeModeAt] = static_cast<uint8_t>(row.mode);
        putI32(block.fixed, textureOpacityAt, row.textureOpacity);
        putI32(block.fixed, edgeOpacityAt, row.edgeOpacity);
        putI32(block.fixed, edgeInvertAt, row.invert);
        putF64(block.fixed, edgeThresholdAt, row.threshold);
        // A new instance for each row keeps one row's settings from reaching the next.
        Instance instance(module);
        prepare(module, instance.get(), block);

        ShadingRecord record{};
        std::copy(std::begin(row.color), std::end(row.color), record.color);
        // Only Color is in use in these rows, so this value has to come back unchanged.
        record.luminosity = 0.5;
        record.facingCosine = row.facing;
        module.ops.evaluate(instance.get(), &record);

        // The index is cut off, not rounded. The colour 0.5, 0.25, 1.0 has the mean 0.5833, which
        // times 255 is 148.75, so entry 148 applies and top is (148, 0, 107) / 255.
        const int x = static_cast<int>((row.color[0] + row.color[1] + row.color[2]) / 3 * 255);
        const double top[3] = {x / 255.0, 0.0, (255 - x) / 255.0};
        // Facing 0.25 at threshold 0.5 gives 0.5, while 0.6 is capped to 1. Inverting turns that 1
        // into 0, and with edge opacity 0 the texture then vanishes altogether.
        double e = std::min(row.facing / row.threshold, 1.0);
        if (row.invert == 1) e = 1 - e;
        // The first factor is the alpha of 255 scaled to 1. For the row with opacities 40 and 30,
        // threshold 0.8 and facing 0.2, e is 0.25, the edge part is -0.75 * 0.7 + 1 = 0.475, and
        // the opacity is 0.4 * 0.475 = 0.19.
        const double opacity = (255 / 255.0 * row.textureOpacity / 100) *
                               ((e - 1) * (1 - row.edgeOpacity / 100.0) + 1);
        bool same = record.luminosity == 0.5;
        for (int k = 0; k < 3; ++k) {
            const double base = row.color[k];
            // Opacity moves the colour from base towards the composite: 0 leaves it as it was, as
            // in the last row, and 1 gives the full composite.
            same = same && equalish(record.color[k],
                                    base + (composites[row.mode](base, top[k]) - base) * opacity);
        }
        check(same, "evaluate row " + std::to_string(r) + " (mode " + std::to_string(row.mode) +
                        ") matches the formulas");
    }

    // A scalar channel: Luminosity with a grey ramp 0..255 and Multiply.
    Block ramp = defaults;
    // The flags of spectrum 1 start six bytes after those of spectrum 0. Points 0 and 5 are the
    // two ends of the ramp, and switching them on brings the channel into use.
    ramp.keys[0][keyActiveAt + 6 * 1 + 0] = 1;
    ramp.keys[0][keyActiveAt + 6 * 1 + 5] = 1;
    ramp.fixed[compositeModeAt + 1] = 1;
    Instance scalar(module);
    prepare(module, scalar.get(), ramp);
    check(module.ops.flags(scalar.get()) == 7, "flags with Color and Luminosity in use is 7");
    ShadingRecord record{{0.5, 0.25, 1.0}, 0.3, 0.6, 0.0, 0.0, 0.0, 1.0};
    module.ops.evaluate(scalar.get(), &record);
    // 0.3 * 255 is 76.5, which is cut to entry 76.
    check(equalish(record.luminosity, 0.3 * (76 / 255.0)), "luminosity 0.3 multiplied by entry 76");
    check(record.diffuse == 0.6, "a channel not in use is untouched");

    // Master and slave: the slave indexes its tables with the master's values.
    const auto *shared = static_cast<const int32_t *>(renderMemoryBlock("Tintaro"));
    Block slaveBlock = defaults;
    // Role 1 makes the slave. The default block needs no change to act as the master.
    slaveBlock.fixed[linkRoleAt] = 1;
    Instance master(module), slave(module);
    prepare(module, master.get(), defaults);
    prepare(module, slave.get(), slaveBlock);
    ShadingRecord masterSample{{0.5, 0.25, 1.0}, 0.2, 0.4, 0.6, 0.8, 1.0, 1.0};
    module.ops.evaluate(master.get(), &masterSample);
    // Each value is the sample's channel times 255, cut to a whole number. The colour's mean gives
    // 148.75 and so 148, and 0.2 gives 51.
    const int32_t expectedShared[6] = {148, 51, 102, 153, 204, 255};
    check(shared != nullptr && std::equal(shared, shared + 6, expectedShared),
          "the master publishes its six source values");
    // The slave's own colour is black, which would pick entry 0 with full blue. Red 148 and blue
    // 107 can come only from the master's value.
    ShadingRecord slaveSample{{0.0, 0.0, 0.0}, 0, 0, 0, 0, 0, 1.0};
    module.ops.evaluate(slave.get(), &slaveSample);
    check(equalish(slaveSample.color[0], 148 / 255.0) && slaveSample.color[1] == 0 &&
              equalish(slaveSample.color[2], 107 / 255.0),
          "the slave's colour comes from the master's source value 148");
}

namespace {

// ---- The floating-point environment ----

// The x87 control word; its bits 8 and 9 set the precision of x87 arithmetic.
uint16_t x87ControlWord() {
    // volatile makes each call read the register again, where the compiler might otherwise reuse
    // an earlier result.
    uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}
// The new word stays in force for the thread until it is set again, so the caller has to put the
// old one back.
void setX87ControlWord(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }
constexpr uint16_t x87PrecisionBits = 0x300;

// Unsigned arithmetic wraps at 32 bits, so a given seed yields the same numbers in every run. The
// low 8 bits are dropped because in such a generator they repeat after short cycles.
uint32_t nextRandom(uint32_t &state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}
// The remainder runs from 0 to 100000, so both 0 and 1 can occur, in steps of 0.00001.
double unitRandom(uint32_t &state) { return (nextRandom(state) % 100001) / 100000.0; }

// A morph key whose twelve spectra each have three active points (at 100, 60
// and 0) of made-up colours, so that every channel is in use.
std::vector<uint8_t> madeUpKey(const Block &defaults, uint32_t seed) {
    // The first 72 bytes stay as in the default key; only colours and flags are replaced. The seed
    // is passed by value, so the same seed always builds the same key.
    std::vector<uint8_t> key = defaults.keys.at(0);
    for (std::size_t at = keyColorsAt; at < keyActiveAt; ++at)
        key[at] = static_cast<uint8_t>(nextRandom(seed));
    for (int s = 0; s < 12; ++s)
        for (int j = 0; j < 6; ++j)
            key[keyActiveAt + 6 * s + j] = j == 0 || j == 2 || j == 5 ? 1 : 0;
    return key;
}

// A sample with values mostly in 0..1, some a little outside.
ShadingRecord madeUpSample(uint32_t &seed) {
    // The seed is passed by reference and moves on with every draw, so successive calls give
    // different samples. Changing the order of the draws changes all the samples after it.
    ShadingRecord record{};
    // The colours span -0.05 to 1.05, which brings inputs beyond both ends of the range into the
    // comparison.
    for (double &c : record.color)
        c = unitRandom(seed) * 1.1 - 0.05;
    record.luminosity = unitRandom(seed);
    record.diffuse = unitRandom(seed);
    record.specular = unitRandom(seed);
    record.reflectivity = unitRandom(seed);
    record.transparency = unitRandom(seed);
    record.facingCosine = unitRandom(seed) * 1.2 - 0.1;
    return record;
}

// The block of a surface with every channel in use, channel i in composite
// mode (mode + 5 i) mod 13, three keys, animated morph, texture opacity and
// edge threshold; dynamicMorph picks the kind of morph.
Block workloadBlock(const Block &defaults, int mode, int32_t dynamicMorph) {
    Block block = defaults;
    for (int i = 0; i < 6; ++i) {
        block.fixed[sourceChannelAt + i] = static_cast<uint8_t>((i + mode) % 6);
        // 5 and 13 share no factor, so the six channels of a surface get six different modes. Mode
        // 9 gives 9, 1, 6, 11, 3 and 8.
        block.fixed[compositeModeAt + i] = static_cast<uint8_t>((mode + 5 * i) % 13);
        // The offsets step by 4 for the integers and by 8 for the doubles. The values differ per
        // channel, so settings mixed up between channels would show, and the thresholds run from
        // 0.35 to 0.85 and never reach 0.
        putI32(block.fixed, textureOpacityAt + 4 * i, 55 + 7 * i);
        putI32(block.fixed, edgeInvertAt + 4 * i, (i + mode) % 2);
        putI32(block.fixed, edgeOpacityAt + 4 * i, 30 + 11 * i);
        putF64(block.fixed, edgeThresholdAt + 8 * i, 0.35 + 0.1 * i);
    }
    // Modes lie 100 apart and each uses three seeds, so no two keys of the workload start from the
    // same one.
    const uint32_t seed = static_cast<uint32_t>(100 * mode);
    block.keys = {madeUpKey(defaults, seed + 1), madeUpKey(defaults, seed + 2),
                  madeUpKey(defaults, seed + 3)};
    block.dynamicMorph = dynamicMorph;
    // The caller has to release these three envelopes, normally through takeBytes.
    block.envelopes[morphSlot] = newEnvelope({{0, 0.3}, {1, 1.75}});
    block.envelopes[0] = newEnvelope({{0, 80}, {1, 33.3}});
    block.envelopes[edgeThresholdSlot + 1] = newEnvelope({{0, 0.45}, {1, 0.9}});
    return block;
}

// The block's bytes; its envelopes go, since load makes the instance's own.
std::vector<uint8_t> takeBytes(Block &block) {
    // The bytes must be taken first, because writing them reads the envelopes.
    const std::vector<uint8_t> bytes = block.bytes();
    for (void *&envelope : block.envelopes)
        if (envelope != nullptr) envelopes().destroy(envelope);
    // With the slots empty, a second call destroys nothing twice and writes every envelope as
    // absent.
    block.envelopes.assign(envelopeSlots, nullptr);
    return bytes;
}

// What frames and samples give, byte for byte: every result and output
// record of surfaces in every composite mode, static and dynamic morph between
// three keys at three times, and a master and a slave with the shared block.
// kept tells whether the module left the x87 control word and MXCSR alone.
std::vector<uint8_t> renderWorkload(const Module &module, bool &kept) {
    // Both registers are read before the first call into the module, so the comparison at the end
    // spans the whole workload.
    const uint16_t word = x87ControlWord();
    const unsigned int csr = _mm_getcsr();
    std::vector<uint8_t> out;
    // Appends raw memory, so even a difference in a result's last bit shows. A ShadingRecord is
    // nine doubles in 72 bytes without padding, so no undefined bytes get in.
    const auto keep = [&out](const void *data, std::size_t size) {
        const auto *bytes = static_cast<const uint8_t *>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    const Block defaults = newInstanceBlock(module);
    // 13 modes, two kinds of morph, three times and 40 samples make 3120 records before the master
    // and slave part.
    for (int mode = 0; mode < 13; ++mode) {
        for (int32_t dynamicMorph = 0; dynamicMorph < 2; ++dynamicMorph) {
            Block block = workloadBlock(defaults, mode, dynamicMorph);
            const std::vector<uint8_t> bytes = takeBytes(block);
            Instance instance(module);
            // The elements of a braced list are evaluated from left to right, so load, init and
            // flags run in that order. As arguments of a function call they would have no fixed
            // order.
            const int32_t results[] = {loadInstance(module, instance.get(), bytes),
                                       module.ops.init(instance.get()),
                                       static_cast<int32_t>(module.ops.flags(instance.get()))};
            keep(results, sizeof results);
            // Gives each of the 26 surfaces a seed of its own, 0 to 25, and the same one in every
            // run.
            uint32_t seed = static_cast<uint32_t>(2 * mode + dynamicMorph);
            for (double time : {0.0, 0.55, 1.0}) {
                const int32_t result = module.ops.frameUpdate(instance.get(), 0, time);
                keep(&result, sizeof result);
                for (int n = 0; n < 40; ++n) {
                    ShadingRecord record = madeUpSample(seed);
                    module.ops.evaluate(instance.get(), &record);
                    keep(&record, sizeof record);
                }
            }
        }
    }

    Block masterBlock = workloadBlock(defaults, 9, 0);
    Block slaveBlock = workloadBlock(defaults, 11, 1);
    slaveBlock.fixed[linkRoleAt] = 1;
    Instance master(module), slave(module);
    prepare(module, master.get(), masterBlock);
    prepare(module, slave.get(), slaveBlock);
    // prepare copies the data but leaves the envelopes alive. The returned bytes are not needed
    // here; the call is made to release them.
    for (Block *block : {&masterBlock, &slaveBlock})
        takeBytes(*block);
    const auto *shared = static_cast<const int32_t *>(renderMemoryBlock("Tintaro"));
    uint32_t seed = 99;
    for (int n = 0; n < 40 && shared != nullptr; ++n) {
        ShadingRecord record = madeUpSample(seed);
        // The master has to come first in each round: its evaluate publishes the values that the
        // slave's evaluate then reads from the shared block.
        module.ops.evaluate(master.get(), &record);
        keep(&record, sizeof record);
        keep(shared, 6 * sizeof(int32_t));
        // The slave gets a sample of its own, so a slave that used its own values instead of the
        // master's would give other bytes.
        record = madeUpSample(seed);
        module.ops.evaluate(slave.get(), &record);
        keep(&record, sizeof record);
    }
    // Looks at the registers once, at the end, so a change that the module undoes before then does
    // not count.
    kept = x87ControlWord() == word && _mm_getcsr() == csr;
    return out;
}

} // namespace

// A host may run with any x87 precision (some set 24 bits for speed, MSVC's
// runtime sets 53, mingw's 64). The module's results must not change with it.
void precisionCases(const Module &module) {
    const uint16_t original = x87ControlWord();
    const struct {
        int bits;
        uint16_t precision;
    } settings[] = {{24, 0x000}, {53, 0x200}, {64, 0x300}};
    std::vector<uint8_t> first;
    for (const auto &setting : settings) {
        // Replaces only the two precision bits; rounding and exception masks stay as the host has
        // them.
        setX87ControlWord(
            static_cast<uint16_t>((original & ~x87PrecisionBits) | setting.precision));
        bool kept = false;
        const std::vector<uint8_t> bytes = renderWorkload(module, kept);
        // The host's own word returns before any text is built or checked, so only the workload
        // runs at the changed precision.
        setX87ControlWord(original);
        const std::string at = std::to_string(setting.bits) + "-bit x87 precision";
        check(kept, "the module leaves the x87 control word and MXCSR as set, at " + at);
        // The first setting supplies the reference, so no expected bytes have to be stored. What
        // is tested is that the settings agree, not that the values are right.
        if (first.empty()) {
            first = bytes;
            continue;
        }
        // Given both ends, mismatch also copes with outputs of different length. They are equal
        // only if both iterators reach their end.
        const auto differ = std::mismatch(first.begin(), first.end(), bytes.begin(), bytes.end());
        check(differ.first == first.end() && differ.second == bytes.end(),
              "frames and samples at " + at + " give the bytes of " +
                  std::to_string(settings[0].bits) + "-bit precision (first difference at byte " +
                  std::to_string(differ.first - first.begin()) + " of " +
                  std::to_string(first.size()) + ")");
    }
}

// Not a test: how long evaluate takes on a surface of the workload.
double evaluateNanoseconds(const Module &module) {
    const Block defaults = newInstanceBlock(module);
    Block block = workloadBlock(defaults, 9, 0);
    const std::vector<uint8_t> bytes = takeBytes(block);
    Instance instance(module);
    loadInstance(module, instance.get(), bytes);
    module.ops.init(instance.get());
    module.ops.flags(instance.get());
    module.ops.frameUpdate(instance.get(), 0, 0.55);
    // The samples are made beforehand, so that drawing random numbers is not part of the measured
    // time.
    std::vector<ShadingRecord> samples(4096);
    uint32_t seed = 7;
    for (ShadingRecord &sample : samples)
        sample = madeUpSample(seed);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    double best = 0;
    constexpr int rounds = 200;
    for (int repeat = 0; repeat < 5; ++repeat) {
        // Adding up the results and testing the sum below gives the compiler a use for them, so it
        // cannot drop the work as dead.
        double sink = 0;
        QueryPerformanceCounter(&start);
        for (int round = 0; round < rounds; ++round) {
            for (const ShadingRecord &sample : samples) {
                // evaluate writes into its record, so each call starts from a fresh copy and every
                // round sees the same input. The time measured includes this copy.
                ShadingRecord record = sample;
                module.ops.evaluate(instance.get(), &record);
                sink += record.color[0];
            }
        }
        QueryPerformanceCounter(&end);
        const double seconds =
            static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
        // One repeat makes 200 * 4096 = 819200 calls, so the seconds are turned into nanoseconds
        // and divided by that number.
        const double each = seconds * 1e9 / (rounds * static_cast<double>(samples.size()));
        // Other work on the machine can only lengthen a repeat, so the shortest of the five comes
        // closest to the true cost.
        if (repeat == 0 || each < best) best = each;
        if (sink == -1) std::printf(" ");
    }
    return best;
}

void blockCases(const Module &module, const std::string &folder) {
    {
        Instance fresh(module);
        const std::vector<uint8_t> bytes = saveInstance(module, fresh.get());
        // The fixed part of 497 bytes, 8 for key count and morph word, 360 for one key and 19
        // presence bytes add up to 884.
        check(bytes.size() == 884,
              "a new instance saves 884 bytes, not " + std::to_string(bytes.size()));
        // The checks inside read at fixed offsets and from the end, so they need the full length.
        if (bytes.size() == 884) {
            const uint8_t channels[] = {0, 1, 2, 3, 4, 5};
            check(getI32(bytes, 0) == 210 &&
                      std::equal(channels, channels + 6, bytes.begin() + sourceChannelAt) &&
                      std::all_of(bytes.end() - 19, bytes.end(), [](uint8_t b) { return b == 0; }),
                  "the new block holds version 210, channels 0..5 and 19 absent envelopes");
        }
        check(saveInstance(module, fresh.get(), 1).empty(), "save with mode 1 writes nothing");
    }

    // Three keys, changed settings and envelopes in the first and the last slot.
    Block block = newInstanceBlock(module);
    block.fixed[compositeModeAt + 3] = 12;
    // Offset 8 here and 16 in the next line both mean channel 2, since the opacities are 4 bytes
    // wide and the thresholds 8.
    putI32(block.fixed, edgeOpacityAt + 8, 35);
    putF64(block.fixed, edgeThresholdAt + 16, 0.625);
    for (int k = 1; k < 3; ++k) {
        block.keys.push_back(block.keys[0]);
        // Changes the first colour byte of point k in key k, to 40 and 80, so keys that are
        // swapped or repeated no longer match.
        block.keys[k][keyColorsAt + 3 * k] = static_cast<uint8_t>(40 * k);
    }
    block.dynamicMorph = 0;
    block.envelopes[0] = newEnvelope({{0, 20}, {2, 80}});
    block.envelopes[18] = newEnvelope({{1, 3}}, 1, 2);
    const std::vector<uint8_t> bytes = block.bytes();
    envelopes().destroy(block.envelopes[0]);
    envelopes().destroy(block.envelopes[18]);

    Instance loaded(module);
    std::size_t consumed = 0;
    // The load runs before consumed is compared, as && fixes that order. An equal count shows that
    // load stops exactly at the block's end and leaves whatever follows it in a stream unread.
    check(loadInstance(module, loaded.get(), bytes, &consumed) == 0 && consumed == bytes.size(),
          "load reads the whole block");
    check(saveInstance(module, loaded.get()) == bytes, "the block saves back byte for byte");

    // Through a file at a path with backslashes and a space, as a scene keeps it.
    const std::string path = folder + "\\scene block.bin";
    {
        // Without the binary flag, Windows streams would turn each 0A byte into 0D 0A on writing.
        // The scope closes the file, and so flushes it, before it is read again.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        check(out.good(), "the block is written to " + path);
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::vector<uint8_t> reread((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
    Instance fromFile(module);
    check(loadInstance(module, fromFile.get(), reread) == 0 &&
              saveInstance(module, fromFile.get()) == bytes,
          "the block from the file saves back byte for byte");

    // Damaged data is refused whole: the instance keeps what it held. (A cut
    // inside an envelope's own data is the envelope service's to notice.)
    const std::size_t cuts[] = {3, 200, fixedPartBytes + 6, fixedPartBytes + 8 + keyBytes + 10};
    for (std::size_t cut : cuts) {
        const std::vector<uint8_t> shortened(bytes.begin(),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        // The result is not compared. What the next check asks is that load replaces nothing in
        // the instance until the data has proved complete.
        loadInstance(module, loaded.get(), shortened);
        check(saveInstance(module, loaded.get()) == bytes,
              "a block cut at " + std::to_string(cut) + " leaves the instance as it was");
    }
    std::vector<uint8_t> tooMany = bytes;
    // Only the count changes, from 3 to 1025; the bytes behind it still hold three keys.
    putI32(tooMany, fixedPartBytes, 1025);
    loadInstance(module, loaded.get(), tooMany);
    check(saveInstance(module, loaded.get()) == bytes, "a key count of 1025 is refused");
}

} // namespace tintaro::test
