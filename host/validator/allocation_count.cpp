#include "host/validator/allocation_count.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TINTARO_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TINTARO_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace tintaro::host::validator {

namespace {

// Plain atomics: touched from inside malloc, so nothing here may allocate.
std::atomic<bool> counting{false};
std::atomic<uint64_t> mallocs{0}, callocs{0}, reallocs{0}, aligneds{0}, news{0}, unsorteds{0};

void note(std::atomic<uint64_t> &kind) {
    if (counting.load(std::memory_order_relaxed)) kind.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

std::string AllocationCounts::describe() const {
    std::string text;
    auto add = [&text](uint64_t count, const char *kind) {
        if (count == 0) return;
        if (!text.empty()) text += ", ";
        text += std::string(kind) + " " + std::to_string(count);
    };
    add(malloc, "malloc");
    add(calloc, "calloc");
    add(realloc, "realloc");
    add(aligned, "aligned allocation");
    add(operatorNew, "operator new");
    add(unsorted, "allocation");
    return text;
}

void startCounting() {
    for (auto *kind : {&mallocs, &callocs, &reallocs, &aligneds, &news, &unsorteds})
        kind->store(0, std::memory_order_relaxed);
    counting.store(true, std::memory_order_relaxed);
}

AllocationCounts stopCounting() {
    counting.store(false, std::memory_order_relaxed);
    AllocationCounts counts;
    counts.malloc = mallocs.load(std::memory_order_relaxed);
    counts.calloc = callocs.load(std::memory_order_relaxed);
    counts.realloc = reallocs.load(std::memory_order_relaxed);
    counts.aligned = aligneds.load(std::memory_order_relaxed);
    counts.operatorNew = news.load(std::memory_order_relaxed);
    counts.unsorted = unsorteds.load(std::memory_order_relaxed);
    return counts;
}

#if defined(TINTARO_SANITIZER_ALLOCATOR)

namespace {
void onAllocation(const volatile void *, std::size_t) { note(unsorteds); }
void onRelease(const volatile void *) {}
} // namespace

} // namespace tintaro::host::validator

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void *));

namespace tintaro::host::validator {

bool countingAvailable() {
    // The sanitizer takes the hooks only as a pair.
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(onAllocation, onRelease) != 0;
    return installed;
}

} // namespace tintaro::host::validator

#else

bool countingAvailable() { return true; }

} // namespace tintaro::host::validator

// glibc's own allocator under its exported second names.
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
}

using tintaro::host::validator::aligneds;
using tintaro::host::validator::callocs;
using tintaro::host::validator::mallocs;
using tintaro::host::validator::news;
using tintaro::host::validator::note;
using tintaro::host::validator::reallocs;

extern "C" {

void *malloc(std::size_t size) {
    note(mallocs);
    return __libc_malloc(size);
}

void *calloc(std::size_t count, std::size_t size) {
    note(callocs);
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, std::size_t size) {
    note(reallocs);
    return __libc_realloc(pointer, size);
}

void *memalign(std::size_t alignment, std::size_t size) {
    note(aligneds);
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(std::size_t alignment, std::size_t size) {
    note(aligneds);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **out, std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0) return EINVAL;
    note(aligneds);
    void *memory = __libc_memalign(alignment, size);
    if (memory == nullptr) return ENOMEM;
    *out = memory;
    return 0;
}

} // extern "C"

namespace {

// operator new without the count of the malloc beneath it; freed by the
// runtime's operator delete, which calls free.
void *newMemory(std::size_t size) {
    note(news);
    for (;;) {
        if (void *memory = __libc_malloc(size == 0 ? 1 : size)) return memory;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void *newMemoryNothrow(std::size_t size) noexcept {
    try {
        return newMemory(size);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void *operator new(std::size_t size) { return newMemory(size); }
void *operator new[](std::size_t size) { return newMemory(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return newMemoryNothrow(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return newMemoryNothrow(size);
}

#endif
