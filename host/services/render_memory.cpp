/*
 * Hands out named blocks: owned_ keeps the memory, byName_ just the latest address for each name.
 */
#include "host/services/render_memory.h"

#include <new>
#include <string_view>

namespace tintaro::host {

void *RenderMemory::find(const char *name) const {
    if (name == nullptr) return nullptr;
    auto found = byName_.find(std::string_view(name));
    return found == byName_.end() ? nullptr : found->second;
}

void *RenderMemory::create(const char *name, int32_t bytes) {
    if (name == nullptr || bytes < 1) return nullptr;
    try {
        // make_unique value-initialises the array, which zeroes it.
        auto block = std::make_unique<std::byte[]>(static_cast<std::size_t>(bytes));
        void *address = block.get();
        // Owned before it is named: if adding the name fails, the block stays allocated until
        // clear.
        owned_.push_back(std::move(block));
        byName_[name] = address;
        return address;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void RenderMemory::clear() {
    byName_.clear();
    owned_.clear();
}

} // namespace tintaro::host
