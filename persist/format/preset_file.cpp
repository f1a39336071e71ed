#include "persist/format/preset_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "persist/format/preset_format.h"

namespace tintaro::format {

namespace {

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string failure(const std::string &path, const std::string &what) { return path + ": " + what; }

std::string systemError() { return std::strerror(errno); }

// Reads at most limit + 1 bytes, so an oversized file shows itself.
bool readWhole(std::FILE *file, std::size_t limit, std::vector<uint8_t> &bytes) {
    uint8_t chunk[65536];
    while (bytes.size() <= limit) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) return std::ferror(file) == 0;
    }
    return true;
}

// A name beside path that no other file has yet; the file is created
// exclusively, so a name already taken is never overwritten.
File createTemporary(const std::string &path, std::string &temporary) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        temporary = path + suffix;
        File file(std::fopen(temporary.c_str(), "wbx"));
        if (file != nullptr || errno != EEXIST) return file;
    }
    return nullptr;
}

// The file that path reaches: symbolic links are followed, so that a save
// replaces what the link points at and the link stays.
std::filesystem::path linkTarget(const std::filesystem::path &path) {
    std::filesystem::path target = path;
    std::error_code code;
    for (int hop = 0; hop < 40 && std::filesystem::is_symlink(target, code); ++hop) {
        const std::filesystem::path link = std::filesystem::read_symlink(target, code);
        if (code) break;
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;
}

bool writeAll(File file, const std::vector<uint8_t> &bytes) {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    const bool flushed = std::fflush(file.get()) == 0;
    return written && flushed && std::fclose(file.release()) == 0;
}

} // namespace

bool readPresetFile(const std::string &path, SettingsData &out, std::string &error) {
    std::error_code code;
    if (std::filesystem::is_directory(path, code)) {
        error = failure(path, "is a directory");
        return false;
    }
    File file(std::fopen(path.c_str(), "rb"));
    if (file == nullptr) {
        error = failure(path, "cannot be opened: " + systemError());
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!readWhole(file.get(), maxPresetFileBytes, bytes)) {
        error = failure(path, "cannot be read: " + systemError());
        return false;
    }
    if (bytes.size() > maxPresetFileBytes) {
        error = failure(path, "is larger than " + std::to_string(maxPresetFileBytes) + " bytes");
        return false;
    }
    std::string fault;
    if (!decodePreset(bytes, out, fault)) {
        error = failure(path, fault);
        return false;
    }
    return true;
}

bool writePresetFile(const std::string &path, const SettingsData &settings, std::string &error) {
    if (settings.keys.empty() || settings.keys.size() > maxMorphKeys) {
        error = failure(path, "not written: " + std::to_string(settings.keys.size()) +
                                  " morph keys, 1.." + std::to_string(maxMorphKeys) + " needed");
        return false;
    }
    const std::vector<uint8_t> bytes = encodePreset(settings);
    const std::string target = linkTarget(path).string();
    std::string temporary;
    File file = createTemporary(target, temporary);
    if (file == nullptr) {
        error = failure(path, "cannot be created: " + systemError());
        return false;
    }
    std::error_code code;
    if (!writeAll(std::move(file), bytes)) {
        error = failure(path, "cannot be written: " + systemError());
        std::filesystem::remove(temporary, code);
        return false;
    }
    // A replaced file keeps its permission bits.
    const std::filesystem::file_status existing = std::filesystem::status(target, code);
    if (!code && std::filesystem::is_regular_file(existing))
        std::filesystem::permissions(temporary, existing.permissions(),
                                     std::filesystem::perm_options::replace, code);
    std::filesystem::rename(temporary, target, code);
    if (code) {
        error = failure(path, "cannot be replaced: " + code.message());
        std::filesystem::remove(temporary, code);
        return false;
    }
    return true;
}

} // namespace tintaro::format
