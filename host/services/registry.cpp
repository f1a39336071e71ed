/*
 * Answers lookups by name from one process-wide registry of service tables, kept as untyped
 * pointers. The registry is filled with the host's own tables on first use, and fillDefaults puts
 * that same state back on request. Withheld names form a separate set, so hiding a service leaves
 * its table registered, ready to be served again.
 */
#include "host/services/registry.h"

#include <map>
#include <set>

#include "host/services/envelope_service.h"
#include "host/services/info_messages.h"
#include "host/services/render_memory.h"

namespace tintaro::host {

namespace {

struct Registry {
    // std::less<> lets the lookups search by string_view without building a string.
    std::map<std::string, const void *, std::less<>> tables;
    std::set<std::string, std::less<>> withheld;
};

void fillDefaults(Registry &registry) {
    registry.tables = {
        {GLOBAL_RENDER_MEMORY, &renderMemoryService()},
        {GLOBAL_ENVELOPE_HANDLER, &envelopeService()},
        {GLOBAL_INFO_MESSAGES, &infoMessageService()},
    };
    registry.withheld.clear();
}

Registry &registry() {
    static Registry store = [] {
        Registry fresh;
        fillDefaults(fresh);
        return fresh;
    }();
    return store;
}

} // namespace

void *globalLookup(const char *name, int32_t /*useClient*/) {
    if (name == nullptr) return nullptr;
    const std::string_view key(name);
    // Asked first, so that a table registered under a withheld name stays hidden too.
    if (registry().withheld.count(key) != 0) return nullptr;
    auto found = registry().tables.find(key);
    return found == registry().tables.end() ? nullptr : const_cast<void *>(found->second);
}

void registerService(const std::string &name, const void *table) {
    if (table == nullptr)
        registry().tables.erase(name);
    else
        registry().tables[name] = table;
}

void withholdService(std::string_view name, bool withheld) {
    if (withheld)
        registry().withheld.emplace(name);
    else if (auto found = registry().withheld.find(name); found != registry().withheld.end())
        registry().withheld.erase(found);
}

void restoreDefaultServices() { fillDefaults(registry()); }

} // namespace tintaro::host
