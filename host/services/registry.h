// One host's global lookup: service tables by name.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tintaro::host {

class ServiceRegistry {
  public:
    // The table served under name, or null when there is none, it is
    // withheld or name is null.
    void *lookup(const char *name) const;
    // Serves table under name from now on (replacing any earlier table); a
    // null table removes the name. The table is not owned and must outlive its use.
    void serve(const std::string &name, const void *table);
    // Removes name if table is what it serves (withheld or not); another
    // table served since stays.
    void unserve(std::string_view name, const void *table);
    // While withheld, the lookup answers null for name.
    void withhold(std::string_view name, bool withheld);
    // No tables and nothing withheld.
    void clear();

  private:
    std::map<std::string, const void *, std::less<>> tables_;
    std::set<std::string, std::less<>> withheld_;
};

} // namespace tintaro::host
