#include "host/loader/module_checks.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>

namespace tintaro::host {

namespace {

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
    owner = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (owner == nullptr) return false;
    dlclose(owner);
    return owner == moduleHandle;
}

// Empty when the symbol is a data object of the module at least as large as
// a ModuleDescriptor.
std::string descriptorSymbolFault(const ModuleUnderCheck &module) {
    const void *symbol = module.descriptorSymbol;
    if (symbol == nullptr) return "no _mod_descrip symbol";
    Dl_info info{};
    ElfW(Sym) *entry = nullptr;
    if (dladdr1(symbol, &info, reinterpret_cast<void **>(&entry), RTLD_DL_SYMENT) == 0 ||
        entry == nullptr || !insideModule(symbol, module.handle))
        return "_mod_descrip does not belong to the module";
    if (ELF64_ST_TYPE(entry->st_info) != STT_OBJECT) return "_mod_descrip is not a data symbol";
    if (entry->st_size < sizeof(ModuleDescriptor))
        return "_mod_descrip is " + std::to_string(entry->st_size) + " bytes (expected " +
               std::to_string(sizeof(ModuleDescriptor)) + ")";
    return "";
}

// The descriptor, once its symbol has passed; null before.
const ModuleDescriptor *descriptorOf(const ModuleUnderCheck &module) {
    return descriptorSymbolFault(module).empty()
               ? static_cast<const ModuleDescriptor *>(module.descriptorSymbol)
               : nullptr;
}

constexpr const char *noDescriptor = "no sound _mod_descrip to check";

template <uintptr_t ModuleDescriptor::*field, uintptr_t expected>
std::string wordFault(const ModuleUnderCheck &module, const char *name) {
    const ModuleDescriptor *descriptor = descriptorOf(module);
    if (descriptor == nullptr) return noDescriptor;
    return descriptor->*field == expected ? "" : hexMismatch(name, descriptor->*field, expected);
}

std::string serverTableFault(const ModuleUnderCheck &module) {
    const ModuleDescriptor *descriptor = descriptorOf(module);
    if (descriptor == nullptr) return noDescriptor;
    const ServerRecord *servers = descriptor->servers;
    void *moduleHandle = module.handle;
    if (servers == nullptr) return "no server table";
    for (int row = 0; row < maxServerRows; ++row) {
        const ServerRecord *record = servers + row;
        if (!insideModule(record, moduleHandle) || !insideModule(record + 1, moduleHandle) ||
            !insideModule(reinterpret_cast<const char *>(record + 1) - 1, moduleHandle))
            return "server table runs outside the module at row " + std::to_string(row);
        const bool empty =
            record->className == nullptr && record->name == nullptr && record->entry == nullptr;
        if (empty) return row == 0 ? "empty server table" : "";
        if (record->className == nullptr || record->name == nullptr || record->entry == nullptr)
            return "incomplete server table row " + std::to_string(row);
        if (!insideModule(record->className, moduleHandle) ||
            !insideModule(record->name, moduleHandle))
            return "server table row " + std::to_string(row) + " names lie outside the module";
    }
    return "server table not terminated within " + std::to_string(maxServerRows) + " rows";
}

const ModuleCheck checks[] = {
    {"descriptor symbol", descriptorSymbolFault},
    {"sync word",
     [](const ModuleUnderCheck &m) {
         return wordFault<&ModuleDescriptor::sync, moduleSyncWord>(m, "sync word");
     }},
    {"system version",
     [](const ModuleUnderCheck &m) {
         return wordFault<&ModuleDescriptor::sysVersion, moduleSysVersion>(m, "system version");
     }},
    {"machine word",
     [](const ModuleUnderCheck &m) {
         return wordFault<&ModuleDescriptor::machine, moduleMachine>(m, "machine word");
     }},
    {"startup function",
     [](const ModuleUnderCheck &m) -> std::string {
         const ModuleDescriptor *descriptor = descriptorOf(m);
         if (descriptor == nullptr) return noDescriptor;
         return descriptor->startup == nullptr ? "no startup function" : "";
     }},
    {"shutdown function",
     [](const ModuleUnderCheck &m) -> std::string {
         const ModuleDescriptor *descriptor = descriptorOf(m);
         if (descriptor == nullptr) return noDescriptor;
         return descriptor->shutdown == nullptr ? "no shutdown function" : "";
     }},
    {"server table", serverTableFault},
};

} // namespace

std::span<const ModuleCheck> moduleChecks() { return checks; }

Finding runCheck(const ModuleCheck &check, const ModuleUnderCheck &module) {
    std::string reason = check.run(module);
    const bool passed = reason.empty();
    return Finding{check.name, passed, std::move(reason)};
}

std::vector<Finding> runModuleChecks(const ModuleUnderCheck &module, bool stopAtFailure) {
    std::vector<Finding> findings;
    for (const ModuleCheck &check : moduleChecks()) {
        findings.push_back(runCheck(check, module));
        if (stopAtFailure && !findings.back().passed) break;
    }
    return findings;
}

} // namespace tintaro::host
