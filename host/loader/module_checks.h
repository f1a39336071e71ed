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

// One check's outcome; reason says what is wrong (empty when passed).
struct Finding {
    std::string name;
    bool passed = false;
    std::string reason;
};

// What the checks look at: the dlopen handle and what dlsym found for
// _mod_descrip (may be null).
struct ModuleUnderCheck {
    void *handle = nullptr;
    const void *descriptorSymbol = nullptr;
};

struct ModuleCheck {
    const char *name;
    // An error whose message is the reason (without the path) when the module fails.
    Result<void> (*run)(const ModuleUnderCheck &module);
};

// In the order the loader runs them: the descriptor symbol, each word of the
// descriptor, its functions, then the server table (rows complete, inside the
// module, ended by a row of nulls within maxServerRows).
std::span<const ModuleCheck> moduleChecks();

// The finding of one check.
Finding runCheck(const ModuleCheck &check, const ModuleUnderCheck &module);

// The findings of every check in order; with stopAtFailure, up to and
// including the first that fails.
std::vector<Finding> runModuleChecks(const ModuleUnderCheck &module, bool stopAtFailure);

} // namespace tintaro::host
