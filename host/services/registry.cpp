/*
 * Answers lookups from two independent sets, tables by name and withheld names. Withholding hides
 * a table without removing it, so serve and unserve still work on it and it reappears once
 * released.
 */
#include "host/services/registry.h"

namespace tintaro::host {

void *ServiceRegistry::lookup(const char *name) const {
    if (name == nullptr) return nullptr;
    // std::less<> lets both containers be searched by string_view without building a std::string.
    const std::string_view key(name);
    if (withheld_.count(key) != 0) return nullptr;
    auto found = tables_.find(key);
    return found == tables_.end() ? nullptr : const_cast<void *>(found->second);
}

void ServiceRegistry::serve(const std::string &name, const void *table) {
    if (table == nullptr)
        tables_.erase(name);
    else
        tables_[name] = table;
}

void ServiceRegistry::unserve(std::string_view name, const void *table) {
    if (auto found = tables_.find(name); found != tables_.end() && found->second == table)
        tables_.erase(found);
}

void ServiceRegistry::withhold(std::string_view name, bool withheld) {
    if (withheld)
        withheld_.emplace(name);
    else if (auto found = withheld_.find(name); found != withheld_.end())
        withheld_.erase(found);
}

void ServiceRegistry::clear() {
    tables_.clear();
    withheld_.clear();
}

} // namespace tintaro::host
