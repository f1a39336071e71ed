/*
 * Detects modules built with a sanitizer in two ways and words the hint for both. Before loading,
 * neededSanitizerRuntime walks the file's section headers to the dynamic section and compares the
 * libraries it needs with a list of runtimes. After a failed dlopen, mentionsSanitizer searches
 * the error text for symbol prefixes. Finding nothing is not a verdict on the module: dlopen still
 * decides.
 */
#include "host/loader/sanitizer_check.h"

#include <cstdint>

#include "host/loader/elf_file.h"

namespace tintaro::host {
namespace {

constexpr const char *runtimes[] = {"libasan.so", "libubsan.so", "libtsan.so", "liblsan.so",
                                    "libhwasan.so"};
constexpr const char *symbolPrefixes[] = {"__asan_", "__ubsan_",  "__tsan_",     "__lsan_",
                                          "__msan_", "__hwasan_", "__sanitizer_"};

} // namespace

std::optional<std::string> neededSanitizerRuntime(const std::string &path) {
    // This is 256 MiB, which also bounds the memory used, since ElfImage::read takes in the whole
    // file.
    constexpr std::size_t limit = 256 << 20; // larger files are not checked
    const std::optional<ElfImage> file = ElfImage::read(path, limit);
    // 64 bytes is the length of a 64-bit ELF header.
    if (!file || file->size() < 64) return std::nullopt;
    // 64-bit little-endian ELF only; anything else is left to dlopen.
    if (!file->startsWith("\x7f"
                          "ELF\x02\x01",
                          6))
        return std::nullopt;
    ElfSectionTable table;
    // Headers are stepped over by the file's own entry size. A larger one is accepted, but a
    // smaller one would make neighbouring headers overlap.
    if (!file->sectionTable(table) || table.entrySize < 64) return std::nullopt;
    for (uint64_t i = 0; i < table.count; ++i) {
        ElfSection dynamic, strings;
        if (!file->section(table.offset + i * table.entrySize, dynamic)) return std::nullopt;
        if (dynamic.type != 6) continue; // SHT_DYNAMIC
        // The link of a dynamic section is the index of its string table's header. With the table
        // at 1000, entries of 64 bytes and link 5, that header is at 1320.
        if (!file->section(table.offset + dynamic.link * table.entrySize, strings))
            return std::nullopt;
        // An entry is an 8-byte tag and an 8-byte value. A size of 40 gives the entries at 0 and
        // 16; the 8 bytes left over are ignored.
        for (uint64_t at = 0; at + 16 <= dynamic.size; at += 16) {
            uint64_t tag = 0, value = 0;
            if (!file->field(dynamic.offset + at, 8, tag) ||
                !file->field(dynamic.offset + at + 8, 8, value))
                return std::nullopt;
            if (tag == 0) break;    // DT_NULL
            if (tag != 1) continue; // DT_NEEDED
            // For a needed library the value is an offset into the string table, not a file
            // offset.
            const std::string needed = file->string(strings, value, 256);
            // Compared as a prefix, so "libasan.so" also finds a versioned name such as
            // "libasan.so.8", and the full name is returned for the message.
            for (const char *runtime : runtimes)
                if (needed.starts_with(runtime)) return needed;
        }
    }
    return std::nullopt;
}

bool mentionsSanitizer(const std::string &dlopenError) {
    for (const char *prefix : symbolPrefixes)
        if (dlopenError.find(prefix) != std::string::npos) return true;
    return false;
}

std::string sanitizerHint(const std::string &path, const std::string &what) {
    return "module '" + path + "' is built with a sanitizer (" + what +
           ") and this tintaro-host is not; load it with the tintaro-host of the same build "
           "(e.g. build/asan/tintaro-host), or load a module of an unsanitized build";
}

} // namespace tintaro::host
