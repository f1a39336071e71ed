// Counts the heap allocations a process makes while counting is on.
//
// Builds without a sanitizer replace malloc, calloc, realloc, aligned_alloc,
// posix_memalign, memalign and the global operator new of the executable
// that links this room; the executable's definitions come first in symbol
// lookup, so a module's calls (and the C++ runtime's on its behalf) land
// here and are passed on to glibc's allocator. Sanitizer builds leave the
// allocator to the sanitizer and count through its allocation hook, which
// sees every kind alike.
#pragma once

#include <cstdint>
#include <string>

namespace tintaro::host::validator {

struct AllocationCounts {
    uint64_t malloc = 0, calloc = 0, realloc = 0, aligned = 0, operatorNew = 0;
    // Allocations the sanitizer hook saw, which does not tell the kinds apart.
    uint64_t unsorted = 0;

    uint64_t total() const { return malloc + calloc + realloc + aligned + operatorNew + unsorted; }
    // "malloc 2, operator new 1"; empty when there were none.
    std::string describe() const;
};

// Starts counting from zero; counting runs until stopCounting.
void startCounting();
AllocationCounts stopCounting();

// Whether this build can count at all (false only when no mechanism is linked).
bool countingAvailable();

} // namespace tintaro::host::validator
