#include "persist/format/preset_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "persist/format/preset_format.h"

namespace tintaro::format {

namespace {

namespace fs = std::filesystem;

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

bool writeAll(File file, const std::vector<uint8_t> &bytes) {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    const bool flushed = std::fflush(file.get()) == 0;
    return written && flushed && std::fclose(file.release()) == 0;
}

// The file that path names once every symbolic link on the way is followed,
// so that a save replaces the file a link points at and the link stays.
// A link to nowhere names the file it would point at.
bool followLinks(const std::string &path, std::string &target, std::string &error) {
    constexpr int maxLinks = 40; // as the system's own path lookup allows
    fs::path current = path;
    for (int hops = 0; hops <= maxLinks; ++hops) {
        std::error_code code;
        if (!fs::is_symlink(fs::symlink_status(current, code))) {
            target = current.string();
            return true;
        }
        const fs::path link = fs::read_symlink(current, code);
        if (code) {
            error = failure(path, "cannot follow its link: " + code.message());
            return false;
        }
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    error = failure(path, "leads through too many symbolic links");
    return false;
}

// Overwrites target with bytes from offset 0 and cuts it to their length.
bool overwrite(const std::string &target, const std::vector<uint8_t> &bytes) {
    File file(std::fopen(target.c_str(), "r+b"));
    if (file == nullptr || !writeAll(std::move(file), bytes)) return false;
    std::error_code code;
    fs::resize_file(target, bytes.size(), code);
    return !code;
}

// Rewrites the existing file target in place, putting its old contents back
// when that fails part-way. path is the name the caller gave, for errors.
bool writeInPlace(const std::string &path, const std::string &target,
                  const std::vector<uint8_t> &bytes, std::string &error) {
    std::vector<uint8_t> old;
    File file(std::fopen(target.c_str(), "r+b"));
    if (file == nullptr || !readWhole(file.get(), SIZE_MAX - 1, old)) {
        error = failure(path, "cannot be replaced or written: " + systemError());
        return false;
    }
    file.reset();
    if (overwrite(target, bytes)) return true;
    const std::string reason = systemError();
    const bool restored = overwrite(target, old);
    error = failure(path, "cannot be written in place: " + reason +
                              (restored ? "; the old contents are back"
                                        : "; the old contents could not be put back"));
    return false;
}

// Puts bytes at path as writePresetFile describes, identity kept.
bool replaceFile(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error) {
    std::string target;
    if (!followLinks(path, target, error)) return false;
    std::error_code code;
    const fs::file_status existing = fs::status(target, code); // none: a new file
    code.clear();
    const bool replacing = fs::is_regular_file(existing);

    std::string temporary;
    File file = createTemporary(target, temporary);
    if (file == nullptr) {
        const std::string reason = systemError();
        // A folder we may not write to can still hold a file we may: then
        // the file is rewritten where it is, not replaced, which is not
        // atomic but keeps it (its old contents go back if the write fails).
        if (replacing) return writeInPlace(path, target, bytes, error);
        error = failure(path, "cannot be created: " + reason);
        return false;
    }
    // The old file's mode before any byte is written, so that a private
    // preset is never readable under the temporary name.
    if (replacing) fs::permissions(temporary, existing.permissions(), code);
    if (code || !writeAll(std::move(file), bytes)) {
        error = failure(path, "cannot be written: " + (code ? code.message() : systemError()));
        fs::remove(temporary, code);
        return false;
    }
    fs::rename(temporary, target, code);
    if (code) {
        fs::remove(temporary, code);
        // A file that may not be replaced (another's, in a sticky folder) may still be writable.
        if (replacing) return writeInPlace(path, target, bytes, error);
        error = failure(path, "cannot be replaced: " + code.message());
        return false;
    }
    return true;
}

} // namespace

bool readPresetFile(const std::string &path, SettingsData &out, std::string &error) {
    std::error_code code;
    if (fs::is_directory(path, code)) {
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
    return replaceFile(path, encodePreset(settings), error);
}

} // namespace tintaro::format
