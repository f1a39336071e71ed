/*
 * Gives file tests a private folder and small helpers to list, write, read and lock files, with
 * one branch for the Windows API and one for POSIX. ScratchFolder clears and creates its folder
 * when constructed and removes the whole tree when destroyed. The helpers take UTF-8 paths; on
 * Windows each goes through longPath before a system call, and names come back through utf8.
 * Failures are reported by return values, except in clean-up, which ignores them.
 */
#include "tests/persist/format/scratch_folder.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace tintaro::test {

namespace {

// Tells apart the folders of one process; the process id in the name tells apart test programs
// running at the same time.
std::atomic<int> folders{0};

#ifdef _WIN32
// The first call only measures, the second converts. The length is passed explicitly, so no
// terminator is counted, and empty text gives size 0 and an empty result.
std::wstring wide(const std::string &text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string utf8(const std::wstring &text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// Absolute paths with the \\?\ prefix, so that the deep folders of the
// long-path cases can be made and removed too.
std::wstring longPath(const std::string &path) {
    std::wstring name = wide(path);
    // The prefix turns off the system's own path clean-up, so forward slashes would no longer be
    // taken as separators. C:/t/a becomes \\?\C:\t\a.
    std::replace(name.begin(), name.end(), L'/', L'\\');
    // A path that already starts with two backslashes is left alone, so a second pass does not add
    // the prefix again.
    return name.starts_with(L"\\\\") ? name : L"\\\\?\\" + name;
}

// Expects a folder that has been through longPath; the children inherit the prefix. A folder that
// does not exist is no error, which the constructor relies on.
void removeTree(const std::wstring &folder) {
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            // In a do loop, continue jumps to the condition, so FindNextFileW still moves on.
            // Without this check the recursion would enter the folder itself and its parent.
            if (name == L"." || name == L"..") continue;
            const std::wstring child = folder + L"\\" + name;
            // DeleteFileW refuses files with the read-only attribute, which setReadOnly may have
            // left behind.
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                removeTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(search, &entry));
        // The search handle has to be closed first, as an open one keeps the folder from going
        // away.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}
#else
// Gives the owner full access first, because a folder without read, write or search permission
// could not be listed or emptied.
void removeTree(const std::string &folder) {
    ::chmod(folder.c_str(), 0700);
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string child = folder + "/" + std::string(name);
            struct stat status {};
            // lstat looks at a link itself, so a link to a folder is unlinked and what it points
            // to stays untouched.
            if (::lstat(child.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                removeTree(child);
            else
                ::unlink(child.c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}
#endif

} // namespace

// With label "x" in process 4242 the first folder is /tmp/tintaro-x-4242-0. The label goes into
// the name as it is, so it must not contain a separator: the parent would not exist.
ScratchFolder::ScratchFolder(const std::string &label) {
#ifdef _WIN32
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    std::string base = utf8(std::wstring(temp, length));
    // GetTempPathW ends its result with a backslash, and the separator is added again below.
    if (!base.empty() && base.back() == '\\') base.pop_back();
    const unsigned long process = GetCurrentProcessId();
#else
    const char *tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    const unsigned long process = static_cast<unsigned long>(::getpid());
#endif
    path_ = base + separator + "tintaro-" + label + "-" + std::to_string(process) + "-" +
            std::to_string(folders++);
#ifdef _WIN32
    // Process ids are reused, so a run that ended without its destructors may have left a folder
    // of the same name.
    removeTree(longPath(path_));
#else
    removeTree(path_);
#endif
    makeFolder(path_);
}

ScratchFolder::~ScratchFolder() {
#ifdef _WIN32
    removeTree(longPath(path_));
#else
    removeTree(path_);
#endif
}

// A folder that cannot be opened gives the same empty list as an empty one. Sorting is needed
// because the system promises no order; it goes by the UTF-8 bytes.
std::vector<std::string> namesIn(const std::string &folder) {
    std::vector<std::string> names;
#ifdef _WIN32
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((longPath(folder) + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..") names.push_back(utf8(name));
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
#else
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        ::closedir(dir);
    }
#endif
    std::sort(names.begin(), names.end());
    return names;
}

// Makes one level only, and returns false if the path exists already or its parent does not.
bool makeFolder(const std::string &path) {
#ifdef _WIN32
    return CreateDirectoryW(longPath(path).c_str(), nullptr) != 0;
#else
    return ::mkdir(path.c_str(), 0777) == 0;
#endif
}

// Replaces a file that is already there. It makes a single write call and counts a short write as
// failure.
bool putFile(const std::string &path, const std::vector<uint8_t> &bytes) {
#ifdef _WIN32
    const HANDLE file = CreateFileW(longPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    const bool done =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) != 0 &&
        wrote == bytes.size();
    // The close stands before done so that the handle is released even after a failed write.
    return CloseHandle(file) != 0 && done;
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool done = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && done;
#endif
}

// An empty file and one that cannot be opened look the same to the caller.
std::vector<uint8_t> contentsOf(const std::string &path) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
#ifdef _WIN32
    const HANDLE file = CreateFileW(longPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(file);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    ::close(fd);
#endif
    return bytes;
}

// Sets the whole mode or attribute set and not just one bit: a file with mode 0600 ends up as 0644
// when made writable.
bool setReadOnly(const std::string &path, bool readOnly) {
#ifdef _WIN32
    return SetFileAttributesW(longPath(path).c_str(),
                              readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
#else
    return ::chmod(path.c_str(), readOnly ? 0444 : 0644) == 0;
#endif
}

} // namespace tintaro::test
