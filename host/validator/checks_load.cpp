// The module's file, its descriptor and its server table.
#include <dlfcn.h>

#include <cstring>

#include "host/loader/module_checks.h"
#include "host/validator/checks.h"
#include "host/validator/elf_exports.h"
#include "host/validator/session.h"

namespace tintaro::host::validator {

namespace {

// The one check here that fails when the module cannot be loaded by openRaw. The loader checks and
// those built on soundDescriptor report the same condition as skipped, so one load error does not
// appear as many failures.
Verdict strictLoad(const CheckInput &input) {
    const RawModule raw = openRaw(input.modulePath);
    if (raw.handle == nullptr) return failed("dlopen with every symbol bound: " + raw.error);
    return passed();
}

// Every module of this contract is held to it, ours and others alike: a host
// that loads many modules into one process must not bind a call of one
// module to a symbol another happens to export.
Verdict onlyDescriptorExported(const CheckInput &input) {
    const Result<std::vector<std::string>> symbols = exportedSymbols(input.modulePath);
    if (!symbols) return failed("cannot read the exported symbols: " + describe(symbols.error()));
    // Every extra name is collected before judging, so the verdict can give the full count even
    // though it lists only a few.
    std::vector<std::string> extra;
    bool descriptor = false;
    for (const std::string &name : *symbols) {
        if (name == "_mod_descrip")
            descriptor = true;
        else
            extra.push_back(name);
    }
    // Extra symbols are reported ahead of a missing descriptor, so a module with both problems
    // gets this message first.
    if (!extra.empty()) {
        std::string list;
        // Lists at most five names. Seven extras a to g give "a, b, c, d, e, ..." with the count
        // 7, while exactly five are listed without the dots.
        for (std::size_t i = 0; i < extra.size() && i < 5; ++i)
            list += (i == 0 ? "" : ", ") + extra[i];
        if (extra.size() > 5) list += ", ...";
        return failed(std::to_string(extra.size()) +
                      " symbol(s) exported besides _mod_descrip: " + list);
    }
    if (!descriptor) return failed("_mod_descrip is not exported");
    return passed();
}

// The verdict of the loader's check id.
template <ModuleCheckId id> Verdict loaderVerdict(const CheckInput &input) {
    // The id is a template argument, so each instantiation is a plain function taking only the
    // input, which a Check can hold without carrying the id along.
    const RawModule raw = openRaw(input.modulePath);
    if (raw.handle == nullptr) return skipped("the module does not load: " + raw.error);
    // dlsym gives null when the symbol is absent. That is passed on as it is, leaving the loader's
    // own check to judge it.
    const ModuleUnderCheck module{raw.handle, dlsym(raw.handle, "_mod_descrip")};
    const Finding finding = runCheck(moduleCheck(id), module);
    return finding.passed ? passed() : failed(finding.reason);
}

// The loader's check id, under the loader's name and summary.
template <ModuleCheckId id> Check fromLoader() {
    // The address of this entry is stored in the Check, so it must be a reference to the loader's
    // entry and not a local copy, which would be gone once this function returns.
    const ModuleCheck &check = moduleCheck(id);
    return {check.name, check.summary, loaderVerdict<id>, false, &check};
}

// The descriptor once the module loads and every loader check passed; the
// error is the SKIPPED verdict's reason.
Result<const ModuleDescriptor *> soundDescriptor(const CheckInput &input) {
    // On success the result points into the module's own memory, so it can be used only while the
    // module stays loaded.
    const RawModule raw = openRaw(input.modulePath);
    if (raw.handle == nullptr) return failure("the module does not load: " + raw.error);
    const ModuleUnderCheck module{raw.handle, dlsym(raw.handle, "_mod_descrip")};
    for (const Finding &finding : runModuleChecks(module, true))
        if (!finding.passed) return failure("the descriptor is not sound: " + finding.reason);
    return static_cast<const ModuleDescriptor *>(module.descriptorSymbol);
}

// Startup is called through a pointer in the descriptor, so soundDescriptor has to succeed first.
// Shutdown is called only after startup gave the expected result.
Verdict startupResult(const CheckInput &input) {
    const Result<const ModuleDescriptor *> descriptor = soundDescriptor(input);
    if (!descriptor) return skipped(descriptor.error().message);
    const uintptr_t started = (*descriptor)->startup();
    if (started != moduleStartupResult)
        return failed("startup returned " + std::to_string(started) + " (expected " +
                      std::to_string(moduleStartupResult) + ")");
    (*descriptor)->shutdown();
    return passed();
}

Verdict shaderServer(const CheckInput &input) {
    const Result<const ModuleDescriptor *> descriptor = soundDescriptor(input);
    if (!descriptor) return skipped(descriptor.error().message);
    // The row with a null entry ends the table and is not itself compared. The walk has no other
    // bound, which is why soundDescriptor runs the loader's checks beforehand. The class name must
    // match in full, including case.
    for (const ServerRecord *row = (*descriptor)->servers; row->entry != nullptr; ++row)
        if (std::strcmp(row->className, "ShaderHandler") == 0) return passed();
    return failed("the server table has no ShaderHandler server");
}

} // namespace

// The order is only that of the listing: startupResult and shaderServer run the loader's checks
// again themselves and do not rely on earlier entries having passed.
std::vector<Check> loadChecks() {
    return {
        {"load.strict", "the module loads with every symbol bound at load time", strictLoad},
        {"load.exports", "_mod_descrip is the only symbol the module exports",
         onlyDescriptorExported, false, nullptr, true},
        fromLoader<ModuleCheckId::descriptorSymbol>(),
        fromLoader<ModuleCheckId::syncWord>(),
        fromLoader<ModuleCheckId::systemVersion>(),
        fromLoader<ModuleCheckId::machineWord>(),
        fromLoader<ModuleCheckId::startupFunction>(),
        fromLoader<ModuleCheckId::shutdownFunction>(),
        {"descriptor.startup-result", "startup returns 4", startupResult},
        fromLoader<ModuleCheckId::serverTable>(),
        {"servers.shader", "the server table lists a ShaderHandler server", shaderServer},
    };
}

} // namespace tintaro::host::validator
