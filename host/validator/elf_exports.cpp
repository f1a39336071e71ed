#include "host/validator/elf_exports.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace tintaro::host::validator {

namespace {

constexpr std::size_t maxModuleBytes = std::size_t(1) << 30;

// A record of type T at offset, or false when it does not fit in bytes.
template <class T> bool readAt(const std::vector<char> &bytes, uint64_t offset, T &out) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

} // namespace

Result<std::vector<std::string>> exportedSymbols(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return failure("cannot read " + path);
    std::vector<char> bytes;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > maxModuleBytes)
        return failure("cannot read " + path);
    file.seekg(0);
    bytes.resize(static_cast<std::size_t>(size));
    if (!file.read(bytes.data(), size)) return failure("cannot read " + path);

    Elf64_Ehdr header{};
    if (!readAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return failure("not an ELF file");
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return failure("not a 64-bit little-endian ELF file");
    if (header.e_shentsize != sizeof(Elf64_Shdr)) return failure("damaged section headers");

    std::vector<std::string> names;
    for (uint32_t index = 0; index < header.e_shnum; ++index) {
        Elf64_Shdr section{};
        if (!readAt(bytes, header.e_shoff + uint64_t(index) * sizeof(Elf64_Shdr), section))
            return failure("damaged section headers");
        if (section.sh_type != SHT_DYNSYM) continue;
        Elf64_Shdr strings{};
        if (section.sh_link >= header.e_shnum ||
            !readAt(bytes, header.e_shoff + uint64_t(section.sh_link) * sizeof(Elf64_Shdr),
                    strings) ||
            strings.sh_offset > bytes.size() || bytes.size() - strings.sh_offset < strings.sh_size)
            return failure("damaged dynamic string table");
        const uint64_t count = section.sh_size / sizeof(Elf64_Sym);
        for (uint64_t s = 1; s < count; ++s) {
            Elf64_Sym symbol{};
            if (!readAt(bytes, section.sh_offset + s * sizeof(Elf64_Sym), symbol))
                return failure("damaged dynamic symbol table");
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
            if (symbol.st_shndx == SHN_UNDEF) continue;
            if (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) continue;
            if (visibility != STV_DEFAULT && visibility != STV_PROTECTED) continue;
            if (symbol.st_name >= strings.sh_size) return failure("damaged symbol name");
            const char *start = bytes.data() + strings.sh_offset + symbol.st_name;
            const std::size_t room = strings.sh_size - symbol.st_name;
            names.emplace_back(start, strnlen(start, room));
        }
    }
    return names;
}

} // namespace tintaro::host::validator
