/*
 * Reads ELF files with positioned reads and explicit offsets instead of mapping them. The first
 * half is the check made before loading: the path is tested, opened and tested again, then
 * checkOpen goes from the identification bytes to the full header, the program headers and each
 * segment's range, stopping at the first thing that does not fit. The second half is ElfImage,
 * which holds a whole file in memory; its accessors build on holds and field, so a damaged offset
 * or size ends in false or a shorter string. Both halves share little and readAt.
 */
#include "host/loader/elf_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tintaro::host {
namespace {

// The layout of the ELF class this host runs, read field by field.
struct ElfLayout {
    // The members after the class are byte offsets and widths, in this order in both tables below.
    // A 64-bit program header, for example, is 56 bytes, with an 8-byte file offset at 8 and an
    // 8-byte file size at 32; a 32-bit one is 32 bytes, with 4-byte words at 4 and 16.
    unsigned char elfClass;
    std::size_t headerBytes, phoff, phoffBytes, phentsize, phnum;
    std::size_t phdrBytes, pOffset, pFilesz, wordBytes;
};
constexpr ElfLayout layout64{ELFCLASS64, 64, 32, 8, 54, 56, 56, 8, 32, 8};
constexpr ElfLayout layout32{ELFCLASS32, 52, 28, 4, 42, 44, 32, 4, 16, 4};
constexpr const ElfLayout &native = sizeof(void *) == 8 ? layout64 : layout32;

#if defined(__x86_64__)
constexpr unsigned nativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned nativeMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned nativeMachine = EM_386;
#else
constexpr unsigned nativeMachine = EM_NONE; // not checked
#endif

// Builds the number from the last byte down, so the result does not depend on the host's byte
// order: the bytes 34 12 (hex) give 0x12, then 0x1234. The caller must have count bytes there, and
// count must be at most 8 or the high bytes are shifted out.
uint64_t little(const uint8_t *bytes, std::size_t count) {
    uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

// Reads count bytes at offset; false when the file holds fewer.
bool readAt(int fd, uint64_t offset, std::vector<uint8_t> &bytes, std::size_t count) {
    bytes.assign(count, 0);
    std::size_t done = 0;
    // pread may return less than was asked, so the loop goes on from done. An interrupted call is
    // repeated; 0 means the end of the file came first and counts as failure.
    while (done < count) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

Result<void> checkOpen(int fd, uint64_t size) {
    // The identification bytes are read alone first, because the class they name decides how long
    // the rest of the header is.
    std::vector<uint8_t> header;
    if (!readAt(fd, 0, header, EI_NIDENT) || std::memcmp(header.data(), ELFMAG, SELFMAG) != 0)
        return failure("not an ELF file");
    if (header[EI_CLASS] != native.elfClass)
        return failure(std::string("an ELF file of ") +
                       (header[EI_CLASS] == ELFCLASS32 ? "32" : "another") +
                       "-bit class, not this host's");
    if (header[EI_DATA] != ELFDATA2LSB) return failure("not a little-endian ELF file");
    if (!readAt(fd, 0, header, native.headerBytes))
        return failure("cut short inside its ELF header");
    const uint64_t type = little(&header[16], 2);
    const uint64_t machine = little(&header[18], 2);
    if (type != ET_DYN) return failure("an ELF file but not a shared object");
    if (nativeMachine != EM_NONE && machine != nativeMachine)
        return failure("a shared object for another machine (ELF machine " +
                       std::to_string(machine) + ")");
    const uint64_t phoff = little(&header[native.phoff], native.phoffBytes);
    const uint64_t entry = little(&header[native.phentsize], 2);
    const uint64_t count = little(&header[native.phnum], 2);
    // Rows are read at offsets that hold for one exact header size, so another entry size is
    // refused rather than stepped over.
    if (count == 0 || entry != native.phdrBytes) return failure("no sound program headers");
    // Compared by subtraction, since phoff + count * entry could wrap for a huge phoff. In a file
    // of 500 bytes, ten headers of 56 bytes at 64 need 560 but only 436 remain, so they are
    // refused. The product itself cannot overflow: both factors are 16-bit values.
    if (phoff > size || count * entry > size - phoff)
        return failure("its program headers lie beyond the end of the file (cut short?)");
    std::vector<uint8_t> table;
    if (!readAt(fd, phoff, table, count * entry))
        return failure("its program headers cannot be read");
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t *row = &table[i * entry];
        const uint64_t offset = little(row + native.pOffset, native.wordBytes);
        const uint64_t bytes = little(row + native.pFilesz, native.wordBytes);
        // The same order of tests as for the table: offset first, so that size - offset cannot go
        // below zero. A segment of 512 bytes at 4096 in a file of 4500 fails, as 404 bytes remain.
        if (offset > size || bytes > size - offset)
            return failure("segment " + std::to_string(i) + " (bytes " + std::to_string(offset) +
                           " to " + std::to_string(offset + bytes) +
                           ") lies beyond the end of the file at " + std::to_string(size) +
                           " bytes (cut short?)");
    }
    return {};
}

} // namespace

Result<void> checkSharedObjectFile(const std::string &path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return failure(std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return failure("not a regular file");
    // The path may name something else by the time it is opened, so the type and size are taken
    // again from the descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure(std::strerror(errno));
    Result<void> checked = ::fstat(fd, &status) != 0 ? failure(std::strerror(errno))
                           : !S_ISREG(status.st_mode)
                               ? failure("not a regular file")
                               : checkOpen(fd, static_cast<uint64_t>(status.st_size));
    ::close(fd);
    return checked;
}

std::optional<ElfImage> ElfImage::read(const std::string &path, std::size_t maxBytes) {
    // Non-blocking so that a FIFO at path cannot hang the open; refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::vector<uint8_t> bytes;
    // The order matters: the size is compared with maxBytes before readAt allocates that much, and
    // a file that shrinks meanwhile makes readAt fail.
    const bool whole = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                       status.st_size >= 0 && static_cast<uint64_t>(status.st_size) <= maxBytes &&
                       readAt(fd, 0, bytes, static_cast<std::size_t>(status.st_size));
    ::close(fd);
    if (!whole) return std::nullopt;
    return ElfImage(std::move(bytes));
}

bool ElfImage::holds(uint64_t offset, uint64_t count) const {
    // With 100 bytes held, offset 96 and count 4 pass and count 5 fails; offset 100 passes only
    // with count 0.
    return offset <= bytes_.size() && bytes_.size() - offset >= count;
}

bool ElfImage::startsWith(const char *prefix, std::size_t count) const {
    return holds(0, count) && std::memcmp(bytes_.data(), prefix, count) == 0;
}

bool ElfImage::field(uint64_t offset, std::size_t count, uint64_t &value) const {
    // On failure value keeps what it had, so callers must look at the result first.
    if (!holds(offset, count)) return false;
    value = little(&bytes_[offset], count);
    return true;
}

bool ElfImage::sectionTable(ElfSectionTable &table) const {
    // e_shoff, e_shentsize and e_shnum of a 64-bit header.
    return field(40, 8, table.offset) && field(58, 2, table.entrySize) && field(60, 2, table.count);
}

bool ElfImage::section(uint64_t at, ElfSection &out) const {
    // sh_type, sh_offset, sh_size and sh_link of a 64-bit section header.
    return field(at + 4, 4, out.type) && field(at + 24, 8, out.offset) &&
           field(at + 32, 8, out.size) && field(at + 40, 4, out.link);
}

std::string ElfImage::string(const ElfSection &strings, uint64_t offset,
                             std::size_t maxLength) const {
    // The offset counts from the start of the section. The section's size is only what the file
    // claims, so each position is also tested against the bytes held. An offset past the end gives
    // an empty string, and a string longer than maxLength is cut without notice.
    std::string text;
    for (uint64_t i = offset; i < strings.size && text.size() < maxLength; ++i) {
        const uint64_t at = strings.offset + i;
        if (at >= bytes_.size() || bytes_[at] == '\0') break;
        text += static_cast<char>(bytes_[at]);
    }
    return text;
}

} // namespace tintaro::host
