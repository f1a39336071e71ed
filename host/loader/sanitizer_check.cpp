#include "host/loader/sanitizer_check.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace tintaro::host {
namespace {

constexpr const char *runtimes[] = {"libasan.so", "libubsan.so", "libtsan.so", "liblsan.so",
                                    "libhwasan.so"};
constexpr const char *symbolPrefixes[] = {"__asan_", "__ubsan_",  "__tsan_",     "__lsan_",
                                          "__msan_", "__hwasan_", "__sanitizer_"};

// Little-endian unsigned integer of size bytes at offset; false when out of bounds.
bool readUnsigned(const std::vector<char> &file, uint64_t offset, int size, uint64_t &value) {
    if (offset > file.size() || file.size() - offset < static_cast<uint64_t>(size)) return false;
    value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(file[offset + static_cast<uint64_t>(i)]);
    return true;
}

struct Section {
    uint64_t type = 0, offset = 0, size = 0, link = 0;
};

bool readSection(const std::vector<char> &file, uint64_t at, Section &s) {
    return readUnsigned(file, at + 4, 4, s.type) && readUnsigned(file, at + 24, 8, s.offset) &&
           readUnsigned(file, at + 32, 8, s.size) && readUnsigned(file, at + 40, 4, s.link);
}

// The NUL-terminated string at offset within the string section, bounded by it.
std::string sectionString(const std::vector<char> &file, const Section &strings, uint64_t offset) {
    std::string text;
    for (uint64_t i = offset; i < strings.size && text.size() < 256; ++i) {
        const uint64_t at = strings.offset + i;
        if (at >= file.size() || file[at] == '\0') break;
        text += file[at];
    }
    return text;
}

} // namespace

std::optional<std::string> neededSanitizerRuntime(const std::string &path) {
    constexpr std::streamsize limit = 256 << 20; // larger files are not checked
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamsize length = in.tellg();
    if (length < 64 || length > limit) return std::nullopt;
    std::vector<char> file(static_cast<std::size_t>(length));
    in.seekg(0);
    if (!in.read(file.data(), length)) return std::nullopt;
    // 64-bit little-endian ELF only; anything else is left to dlopen.
    if (std::memcmp(file.data(),
                    "\x7f"
                    "ELF\x02\x01",
                    6) != 0)
        return std::nullopt;
    uint64_t sectionTable = 0, entrySize = 0, count = 0;
    if (!readUnsigned(file, 0x28, 8, sectionTable) || !readUnsigned(file, 0x3a, 2, entrySize) ||
        !readUnsigned(file, 0x3c, 2, count) || entrySize < 64)
        return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
        Section dynamic, strings;
        if (!readSection(file, sectionTable + i * entrySize, dynamic)) return std::nullopt;
        if (dynamic.type != 6) continue; // SHT_DYNAMIC
        if (!readSection(file, sectionTable + dynamic.link * entrySize, strings))
            return std::nullopt;
        for (uint64_t at = 0; at + 16 <= dynamic.size; at += 16) {
            uint64_t tag = 0, value = 0;
            if (!readUnsigned(file, dynamic.offset + at, 8, tag) ||
                !readUnsigned(file, dynamic.offset + at + 8, 8, value))
                return std::nullopt;
            if (tag == 0) break;    // DT_NULL
            if (tag != 1) continue; // DT_NEEDED
            const std::string needed = sectionString(file, strings, value);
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
