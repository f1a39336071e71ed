// ELF files as the host reads them: the check made before a module is given
// to dlopen, and a bounds-checked reader of a whole file's bytes for the
// readers that walk its sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/errors/result.h"

namespace tintaro::host {

// The dynamic linker maps the file's segments and dies of SIGBUS on a file
// cut short, so a module must be an ELF shared object for this machine whose
// program headers and segments lie within the file. Empty when the file at
// path is such an object; else an error whose message says what is wrong
// (without the path).
Result<void> checkSharedObjectFile(const std::string &path);

// A section header as the section walkers need it.
struct ElfSection {
    uint64_t type = 0, offset = 0, size = 0, link = 0;
};

// Where the section headers lie, from the file header.
struct ElfSectionTable {
    uint64_t offset = 0, entrySize = 0, count = 0;
};

// The bytes of a whole file, taken as hostile: every read is bounds-checked
// and reports false instead of reading beyond the end.
class ElfImage {
  public:
    // The regular file at path when it holds at most maxBytes and reads whole.
    static std::optional<ElfImage> read(const std::string &path, std::size_t maxBytes);

    std::size_t size() const { return bytes_.size(); }
    // Whether count bytes at offset lie within the file.
    bool holds(uint64_t offset, uint64_t count) const;
    // Whether the file starts with these bytes.
    bool startsWith(const char *prefix, std::size_t count) const;
    // The little-endian unsigned integer of count bytes at offset.
    bool field(uint64_t offset, std::size_t count, uint64_t &value) const;

    // The section table of a 64-bit file.
    bool sectionTable(ElfSectionTable &table) const;
    // The 64-bit section header at offset.
    bool section(uint64_t at, ElfSection &out) const;
    // The NUL-terminated string at offset within the string section, bounded
    // by the section, the file and maxLength.
    std::string string(const ElfSection &strings, uint64_t offset, std::size_t maxLength) const;

  private:
    explicit ElfImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::vector<uint8_t> bytes_;
};

} // namespace tintaro::host
