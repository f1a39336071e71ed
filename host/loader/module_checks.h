// The checks a module must pass before its startup is called, as a table of
// named checks. The loader stops at the first failure; a validator can run
// them all and show every finding. No check calls into the module.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/host_abi.h"
#include "host/errors/result.h"

namespace tintaro::host {

// The longest server table accepted, terminating row included.
inline constexpr int maxServerRows = 64;

// What the checks look at: the dlopen handle and what dlsym found for
// _mod_descrip (may be null).
// path: the module's file; when empty, the file handle was opened from.
struct ModuleUnderCheck {
    void *handle = nullptr;
    const void *descriptorSymbol = nullptr;
    std::string path = {};
};

// Every check by identifier, in the order the loader runs them: the file (an
// ELF shared object for this machine whose segments lie within it; before
// dlopen), the descriptor symbol, each word of the descriptor, its functions,
// then the server table (rows complete, inside the module, ended by a row of
// nulls within maxServerRows). A caller names a check by its identifier, so
// a check that does not exist cannot be asked for.
enum class ModuleCheckId {
    sharedObjectFile,
    descriptorSymbol,
    syncWord,
    systemVersion,
    machineWord,
    startupFunction,
    shutdownFunction,
    serverTable,
};

struct ModuleCheck {
    ModuleCheckId id;
    // Looks at the file only: run before dlopen, with a null handle.
    bool beforeLoading;
    // group.name, as the validator reports it. The validator runs every check
    // but those before loading: its checks open the module with dlopen themselves.
    const char *name;
    const char *summary; // one line saying what passes
    // An error whose message is the reason (without the path) when the module fails.
    Result<void> (*run)(const ModuleUnderCheck &module);
};

// One check's outcome; reason says what is wrong (empty when passed).
struct Finding {
    ModuleCheckId check = ModuleCheckId::sharedObjectFile;
    bool passed = false;
    std::string reason;
};

// Every check, in order: moduleChecks()[i].id is the identifier of value i.
std::span<const ModuleCheck> moduleChecks();
const ModuleCheck &moduleCheck(ModuleCheckId id);

// The finding of one check.
Finding runCheck(const ModuleCheck &check, const ModuleUnderCheck &module);

// The findings of every check in order; with stopAtFailure, up to and
// including the first that fails.
std::vector<Finding> runModuleChecks(const ModuleUnderCheck &module, bool stopAtFailure);

} // namespace tintaro::host
