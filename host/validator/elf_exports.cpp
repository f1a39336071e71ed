/*
 * Reads a module as a plain file, without loading it, and lists the names its dynamic symbol table
 * offers to other modules. The header is checked first, then the section headers are walked, and
 * each dynamic symbol section is read together with the string table it links to. Every range is
 * tested against the file before it is read, and damage ends the work with an error and not a
 * partial list.
 */
#include "host/validator/elf_exports.h"

#include <elf.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "host/loader/elf_file.h"

namespace tintaro::host::validator {

namespace {

constexpr std::size_t maxModuleBytes = std::size_t(1) << 30;
// The sizes of the file header, a section header and a symbol in 64-bit ELF; the offsets below
// hold for that class only.
constexpr uint64_t headerBytes = 64, sectionBytes = 64, symbolBytes = 24;

} // namespace

Result<std::vector<std::string>> exportedSymbols(const std::string &path) {
    const std::optional<ElfImage> file = ElfImage::read(path, maxModuleBytes);
    if (!file) return failure("cannot read " + path);

    if (!file->holds(0, headerBytes) || !file->startsWith(ELFMAG, SELFMAG))
        return failure("not an ELF file");
    // Settled before anything else is read, because the 32-bit class lays out its headers and
    // symbols differently.
    uint64_t elfClass = 0, data = 0;
    if (!file->field(EI_CLASS, 1, elfClass) || !file->field(EI_DATA, 1, data) ||
        elfClass != ELFCLASS64 || data != ELFDATA2LSB)
        return failure("not a 64-bit little-endian ELF file");
    ElfSectionTable table;
    if (!file->sectionTable(table) || table.entrySize != sectionBytes)
        return failure("damaged section headers");

    std::vector<std::string> names;
    for (uint64_t index = 0; index < table.count; ++index) {
        const uint64_t at = table.offset + index * sectionBytes;
        ElfSection section;
        if (!file->holds(at, sectionBytes) || !file->section(at, section))
            return failure("damaged section headers");
        if (section.type != SHT_DYNSYM) continue;
        // Computed ahead of the test on section.link, but read only once that test and holds have
        // passed.
        const uint64_t stringsAt = table.offset + section.link * sectionBytes;
        ElfSection strings;
        if (section.link >= table.count || !file->holds(stringsAt, sectionBytes) ||
            !file->section(stringsAt, strings) || !file->holds(strings.offset, strings.size))
            return failure("damaged dynamic string table");
        // The division drops an incomplete last entry: 100 bytes give 4 symbols. Entry 0 is the
        // reserved null symbol, so the loop starts at 1.
        const uint64_t count = section.size / symbolBytes;
        for (uint64_t s = 1; s < count; ++s) {
            // st_name, st_info, st_other and st_shndx of a 64-bit symbol.
            const uint64_t symbol = section.offset + s * symbolBytes;
            uint64_t name = 0, info = 0, other = 0, sectionIndex = 0;
            if (!file->holds(symbol, symbolBytes) || !file->field(symbol, 4, name) ||
                !file->field(symbol + 4, 1, info) || !file->field(symbol + 5, 1, other) ||
                !file->field(symbol + 6, 2, sectionIndex))
                return failure("damaged dynamic symbol table");
            const unsigned binding = ELF64_ST_BIND(info);
            const unsigned visibility = ELF64_ST_VISIBILITY(other);
            // An undefined symbol is one the module imports, so it is no export.
            if (sectionIndex == SHN_UNDEF) continue;
            if (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) continue;
            // Hidden and internal symbols cannot be bound from other modules, even with global
            // binding.
            if (visibility != STV_DEFAULT && visibility != STV_PROTECTED) continue;
            if (name >= strings.size) return failure("damaged symbol name");
            names.push_back(file->string(strings, name, std::numeric_limits<std::size_t>::max()));
        }
    }
    // Names stay in table order, repeats included. A file without a dynamic symbol section gives
    // an empty list and no error.
    return names;
}

} // namespace tintaro::host::validator
