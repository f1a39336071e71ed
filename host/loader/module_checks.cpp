#include "host/loader/module_checks.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>

#include "host/loader/module_loader.h"

namespace tintaro::host {

namespace {

struct DescriptorWord {
    const char *name;
    uintptr_t ModuleDescriptor::*field;
    uintptr_t expected;
};

const DescriptorWord descriptorWords[] = {
    {"sync word", &ModuleDescriptor::sync, moduleSyncWord},
    {"system version", &ModuleDescriptor::sysVersion, moduleSysVersion},
    {"machine word", &ModuleDescriptor::machine, moduleMachine},
};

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

std::string checkServerTable(const ServerRecord *servers, void *moduleHandle) {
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

} // namespace

std::string checkDescriptorSymbol(const void *symbol, void *moduleHandle) {
    Dl_info info{};
    ElfW(Sym) *entry = nullptr;
    if (dladdr1(symbol, &info, reinterpret_cast<void **>(&entry), RTLD_DL_SYMENT) == 0 ||
        entry == nullptr || !insideModule(symbol, moduleHandle))
        return "_mod_descrip does not belong to the module";
    if (ELF64_ST_TYPE(entry->st_info) != STT_OBJECT) return "_mod_descrip is not a data symbol";
    if (entry->st_size < sizeof(ModuleDescriptor))
        return "_mod_descrip is " + std::to_string(entry->st_size) + " bytes (expected " +
               std::to_string(sizeof(ModuleDescriptor)) + ")";
    return "";
}

std::string checkDescriptor(const ModuleDescriptor &descriptor, void *moduleHandle) {
    for (const DescriptorWord &word : descriptorWords)
        if (descriptor.*word.field != word.expected)
            return hexMismatch(word.name, descriptor.*word.field, word.expected);
    if (descriptor.startup == nullptr) return "no startup function";
    if (descriptor.shutdown == nullptr) return "no shutdown function";
    std::string tableFault = checkServerTable(descriptor.servers, moduleHandle);
    if (!tableFault.empty()) return tableFault;
    const uintptr_t started = descriptor.startup();
    if (started != moduleStartupResult)
        return "startup returned " + std::to_string(started) + " (expected " +
               std::to_string(moduleStartupResult) + ")";
    return "";
}

} // namespace tintaro::host
