/*
 * Judges whether a module is fit to start by walking a fixed table of rows, each pairing an
 * identifier and a name with a function that looks at the module. Checks that read the descriptor
 * get it through descriptorOf, which repeats the symbol check, so a row can run alone or after an
 * earlier failure without reading through an unproven pointer. runModuleChecks turns the results
 * into findings in table order, and moduleCheck uses the identifier as an index into the same
 * table, an agreement held at compile time.
 */
#include "host/loader/module_checks.h"

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdio>
#include <iterator>

#include "host/loader/elf_file.h"

namespace tintaro::host {

namespace {

// Gives texts such as "bad system version 0x3 (expected 0x2)". The casts match the %llx format
// whatever the width of uintptr_t, and snprintf cuts a text that would not fit.
std::string hexMismatch(const char *name, uintptr_t found, uintptr_t expected) {
    char text[128];
    std::snprintf(text, sizeof text, "bad %s 0x%llx (expected 0x%llx)", name,
                  static_cast<unsigned long long>(found),
                  static_cast<unsigned long long>(expected));
    return text;
}

// Whether address lies in the object that moduleHandle was opened from.
bool insideModule(const void *address, void *moduleHandle) {
    Dl_info info{};
    void *owner = nullptr;
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return false;
    // RTLD_NOLOAD loads nothing: it gives back the handle of an object already in the process. It
    // still adds a reference, which dlclose drops at once; the handle is compared afterwards only
    // as a value, and the object stays loaded through the caller's own handle.
    owner = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (owner == nullptr) return false;
    dlclose(owner);
    return owner == moduleHandle;
}

// Empty when the symbol is a data object of the module at least as large as
// a ModuleDescriptor.
Result<void> descriptorSymbol(const ModuleUnderCheck &module) {
    const void *symbol = module.descriptorSymbol;
    if (symbol == nullptr) return failure("no _mod_descrip symbol");
    Dl_info info{};
    ElfW(Sym) *entry = nullptr;
    // dladdr1 also gives the symbol table entry, the source of the type and size tested below. The
    // entry stays null when no symbol matches the address, so it is tested before it is read.
    if (dladdr1(symbol, &info, reinterpret_cast<void **>(&entry), RTLD_DL_SYMENT) == 0 ||
        entry == nullptr || !insideModule(symbol, module.handle))
        return failure("_mod_descrip does not belong to the module");
    if (ELF64_ST_TYPE(entry->st_info) != STT_OBJECT)
        return failure("_mod_descrip is not a data symbol");
    // Without this, a shorter object would let the later checks read past its end. A larger one
    // passes.
    if (entry->st_size < sizeof(ModuleDescriptor))
        return failure("_mod_descrip is " + std::to_string(entry->st_size) + " bytes (expected " +
                       std::to_string(sizeof(ModuleDescriptor)) + ")");
    return {};
}

// The descriptor, once its symbol has passed; null before.
const ModuleDescriptor *descriptorOf(const ModuleUnderCheck &module) {
    // Runs the whole symbol check again on each call. That repeats work when the table is run in
    // order, but keeps each check independent of which ones ran before it.
    return descriptorSymbol(module).ok()
               ? static_cast<const ModuleDescriptor *>(module.descriptorSymbol)
               : nullptr;
}

// The shared answer of checks that need a descriptor when its symbol has failed. In a run that
// does not stop at failures, they report this next to the symbol's own finding.
const Error noDescriptor = failure("no sound _mod_descrip to check");

// The field and its expected value are template arguments, so a table row needs no data of its
// own: a lambda without captures wraps the call and converts to the plain function pointer that
// ModuleCheck holds.
template <uintptr_t ModuleDescriptor::*field, uintptr_t expected>
Result<void> word(const ModuleUnderCheck &module, const char *name) {
    const ModuleDescriptor *descriptor = descriptorOf(module);
    if (descriptor == nullptr) return noDescriptor;
    if (descriptor->*field == expected) return {};
    return failure(hexMismatch(name, descriptor->*field, expected));
}

// The counterpart of word for pointers: any value but null passes, and where the pointer leads is
// not looked at.
template <auto field> Result<void> present(const ModuleUnderCheck &module, const char *missing) {
    const ModuleDescriptor *descriptor = descriptorOf(module);
    if (descriptor == nullptr) return noDescriptor;
    if (descriptor->*field == nullptr) return failure(missing);
    return {};
}

Result<void> serverTable(const ModuleUnderCheck &module) {
    const ModuleDescriptor *descriptor = descriptorOf(module);
    if (descriptor == nullptr) return noDescriptor;
    const ServerRecord *servers = descriptor->servers;
    void *moduleHandle = module.handle;
    if (servers == nullptr) return failure("no server table");
    for (int row = 0; row < maxServerRows; ++row) {
        const ServerRecord *record = servers + row;
        // Tested before any field of the row is read. The row's first byte, its last byte and the
        // address just after it must all belong to the module, so a table that runs off its end is
        // reported by row instead of being read.
        if (!insideModule(record, moduleHandle) || !insideModule(record + 1, moduleHandle) ||
            !insideModule(reinterpret_cast<const char *>(record + 1) - 1, moduleHandle))
            return failure("server table runs outside the module at row " + std::to_string(row));
        const bool empty =
            record->className == nullptr && record->name == nullptr && record->entry == nullptr;
        // A row of three nulls ends the table, so in row 0 it means that there are no servers. A
        // row with just some nulls is neither an end nor a server and fails below.
        if (empty && row == 0) return failure("empty server table");
        if (empty) return {};
        if (record->className == nullptr || record->name == nullptr || record->entry == nullptr)
            return failure("incomplete server table row " + std::to_string(row));
        // Only the address where each name starts is tested, not its length or its end.
        if (!insideModule(record->className, moduleHandle) ||
            !insideModule(record->name, moduleHandle))
            return failure("server table row " + std::to_string(row) +
                           " names lie outside the module");
    }
    // Reached when rows 0 to maxServerRows - 1 are all filled: the terminating row has to be among
    // them, so at most 63 servers fit in a limit of 64.
    return failure("server table not terminated within " + std::to_string(maxServerRows) + " rows");
}

// The module's file, named or found from the handle.
Result<void> sharedObjectFile(const ModuleUnderCheck &module) {
    std::string path = module.path;
    link_map *map = nullptr;
    // A path given by the caller wins. Otherwise the link map of the handle names the file that
    // the dynamic linker opened, which is how loadModule, passing no path, gets its file checked.
    // An empty name there ends in the failure below.
    if (path.empty() && module.handle != nullptr &&
        dlinfo(module.handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name)
        path = map->l_name;
    if (path.empty()) return failure("no module file to check");
    return checkSharedObjectFile(path);
}

using Id = ModuleCheckId;

// The order does two jobs: it is the order of running, and each row's position must equal the
// value of its identifier. A new check therefore goes at the same place here and in ModuleCheckId.
constexpr ModuleCheck checks[] = {
    {Id::sharedObjectFile, true, "load.file",
     "the module file is a whole ELF shared object for this machine", sharedObjectFile},
    {Id::descriptorSymbol, false, "descriptor.symbol",
     "_mod_descrip is a data object of the module, large enough", descriptorSymbol},
    {Id::syncWord, false, "descriptor.sync-word", "word 0 of the descriptor is 0x04121994",
     [](const ModuleUnderCheck &m) {
         return word<&ModuleDescriptor::sync, moduleSyncWord>(m, "sync word");
     }},
    {Id::systemVersion, false, "descriptor.system-version", "word 1 of the descriptor is 2",
     [](const ModuleUnderCheck &m) {
         return word<&ModuleDescriptor::sysVersion, moduleSysVersion>(m, "system version");
     }},
    {Id::machineWord, false, "descriptor.machine-word", "word 2 of the descriptor is 0x300",
     [](const ModuleUnderCheck &m) {
         return word<&ModuleDescriptor::machine, moduleMachine>(m, "machine word");
     }},
    {Id::startupFunction, false, "descriptor.startup", "the descriptor names a startup function",
     [](const ModuleUnderCheck &m) {
         return present<&ModuleDescriptor::startup>(m, "no startup function");
     }},
    {Id::shutdownFunction, false, "descriptor.shutdown", "the descriptor names a shutdown function",
     [](const ModuleUnderCheck &m) {
         return present<&ModuleDescriptor::shutdown>(m, "no shutdown function");
     }},
    {Id::serverTable, false, "servers.table",
     "the server table is complete, inside the module and terminated", serverTable},
};

// No default: an identifier added without a case here does not compile (-Wswitch).
constexpr bool isIdentifier(ModuleCheckId id) {
    switch (id) {
    case Id::sharedObjectFile:
    case Id::descriptorSymbol:
    case Id::syncWord:
    case Id::systemVersion:
    case Id::machineWord:
    case Id::startupFunction:
    case Id::shutdownFunction:
    case Id::serverTable:
        return true;
    }
    return false;
}

// Row i holds identifier i, and the value after the last row is none: so each
// identifier has its row, which moduleCheck finds by index.
constexpr bool oneRowPerIdentifierInOrder() {
    for (std::size_t i = 0; i < std::size(checks); ++i)
        if (static_cast<std::size_t>(checks[i].id) != i) return false;
    // There are eight rows, so rows 0 to 7 are compared above and value 8 must not be an
    // identifier. A ninth identifier added at the end with its case but without a row makes this
    // false and stops the build.
    return !isIdentifier(static_cast<ModuleCheckId>(std::size(checks)));
}
static_assert(oneRowPerIdentifierInOrder());

} // namespace

std::span<const ModuleCheck> moduleChecks() { return checks; }

// The index is not tested, so id must be one of the named values.
const ModuleCheck &moduleCheck(ModuleCheckId id) { return checks[static_cast<std::size_t>(id)]; }

Finding runCheck(const ModuleCheck &check, const ModuleUnderCheck &module) {
    const Result<void> outcome = check.run(module);
    return Finding{check.id, outcome.ok(), outcome ? std::string() : outcome.error().message};
}

std::vector<Finding> runModuleChecks(const ModuleUnderCheck &module, bool stopAtFailure) {
    std::vector<Finding> findings;
    for (const ModuleCheck &check : moduleChecks()) {
        // A finding is added before the stop is considered, so the failing check is the last
        // entry. As the table is not empty, neither is the result; loadModule relies on both when
        // it takes back().
        findings.push_back(runCheck(check, module));
        if (stopAtFailure && !findings.back().passed) break;
    }
    return findings;
}

} // namespace tintaro::host
