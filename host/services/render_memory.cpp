/*
 * Hands out zero-filled memory blocks by name from a process-wide store. The store has two parts:
 * byName, which find searches, and owned, which keeps a block alive even after its name has gone
 * to a newer one. Only clearRenderMemory empties them.
 */
#include "host/services/render_memory.h"

#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace tintaro::host {

namespace {

struct Blocks {
    std::map<std::string, void *> byName;
    std::vector<std::unique_ptr<std::byte[]>> owned; // every block ever created
};

Blocks &blocks() {
    static Blocks store;
    return store;
}

void *find(const char *name) {
    if (name == nullptr) return nullptr;
    auto found = blocks().byName.find(name);
    return found == blocks().byName.end() ? nullptr : found->second;
}

void *create(const char *name, int32_t bytes) {
    if (name == nullptr || bytes < 1) return nullptr;
    try {
        auto block = std::make_unique<std::byte[]>(static_cast<std::size_t>(bytes));
        void *address = block.get();
        // Owned before it is named, so byName gets no pointer to a block that is about to be
        // freed; should the naming run out of memory, the block just stays owned until
        // clearRenderMemory.
        blocks().owned.push_back(std::move(block));
        blocks().byName[name] = address;
        return address;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

const RenderMemoryService service = {nullptr, nullptr, nullptr, nullptr, find, create};

} // namespace

const RenderMemoryService &renderMemoryService() { return service; }

void clearRenderMemory() {
    blocks().byName.clear();
    blocks().owned.clear();
}

} // namespace tintaro::host
