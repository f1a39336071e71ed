// One host's "Global Render Memory": named blocks that outlive instances.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tintaro::host {

class RenderMemory {
  public:
    // The block of that name, or null (also for a null name).
    void *find(const char *name) const;
    // A new zero-filled block, owned until clear. Creating a name that exists
    // replaces the old block's entry (the old block stays allocated, so
    // pointers to it stay valid, until clear). A null name, a size below 1 or
    // no memory gives null.
    void *create(const char *name, int32_t bytes);
    // Releases every block; pointers the module kept become invalid.
    void clear();

  private:
    std::map<std::string, void *, std::less<>> byName_;
    std::vector<std::unique_ptr<std::byte[]>> owned_; // every block ever created
};

} // namespace tintaro::host
