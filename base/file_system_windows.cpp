// The file layer on Windows: the wide-character Win32 calls, so that a name
// means the same file whatever the code page.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "base/file_system.h"
#include "base/planned_fault.h"

namespace tintaro::base::files {

namespace {

std::string narrowUtf8(const wchar_t *text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// The system's words for code, in UTF-8, without the closing full stop.
std::string reason(DWORD code) {
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
        return "the file is open in another program (sharing violation)";
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string out = length > 0 ? narrowUtf8(text, static_cast<int>(length)) : std::string();
    LocalFree(text);
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    if (out.empty()) out = "system error " + std::to_string(code);
    return out;
}

// A fault of step with the reason of GetLastError, as it is now.
Fault systemFault(Step step) { return {step, reason(GetLastError())}; }

bool injected(Step step) {
    int code = 0;
    if (!detail::takeFault(step, code)) return false;
    SetLastError(static_cast<DWORD>(code));
    return true;
}

// The host's narrow strings are read as UTF-8 where the bytes are valid
// UTF-8, and otherwise in the ANSI code page: hosts built for either pass
// their names through unchanged, and a name in the ANSI code page is very
// seldom also valid UTF-8 (beyond ASCII, which both read alike).
std::wstring widen(const std::string &text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    UINT page = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int size = MultiByteToWideChar(page, flags, text.data(), length, nullptr, 0);
    if (size <= 0) {
        page = CP_ACP;
        flags = 0;
        size = MultiByteToWideChar(page, flags, text.data(), length, nullptr, 0);
    }
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(page, flags, text.data(), length, out.data(), size);
    return out;
}

// path as the system's calls take it: widened, made absolute and, as a
// drive or network path, given the \\?\ prefix, so that paths longer than
// MAX_PATH work. Device names (NUL, \\.\...) come back as the system has them.
bool systemPath(const std::string &path, std::wstring &out, Fault &fault) {
    std::wstring wide = widen(path);
    if (wide.empty() || wide.find(L'\0') != std::wstring::npos) {
        fault = {Step::refused, "is not a file name"};
        return false;
    }
    for (wchar_t &c : wide)
        if (c == L'/') c = L'\\';
    if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) {
        out = wide;
        return true;
    }
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    if (size == 0 || (size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr)) == 0 ||
        size >= full.size()) {
        fault = systemFault(Step::open);
        return false;
    }
    full.resize(size);
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\"))
        out = full;
    else if (full.starts_with(L"\\\\"))
        out = L"\\\\?\\UNC\\" + full.substr(2);
    else
        out = L"\\\\?\\" + full;
    return true;
}

bool isDevicePath(const std::wstring &path) { return path.starts_with(L"\\\\.\\"); }

std::wstring folderOf(const std::wstring &path) {
    const std::size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::string narrowFolderOf(const std::string &path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

struct Handle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE h) : handle(h) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(); }
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    // false with the reason of CloseHandle's failure in GetLastError.
    bool reset() {
        const bool closed = !valid() || CloseHandle(handle) != 0;
        handle = INVALID_HANDLE_VALUE;
        return closed;
    }
};

bool writeAll(HANDLE file, std::span<const uint8_t> contents) {
    if (injected(Step::write)) return false;
    std::size_t done = 0;
    while (done < contents.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, contents.data() + done, chunk, &wrote, nullptr)) return false;
        if (wrote == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += wrote;
    }
    return true;
}

// The file a symbolic link or junction leads to, as the system names it.
bool followLink(std::wstring &target, Fault &fault) {
    Handle file(CreateFileW(target.c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        // A link to nowhere: replaced as a file of its own.
        return true;
    }
    std::wstring final(32768, L'\0');
    const DWORD size =
        GetFinalPathNameByHandleW(file.handle, final.data(), static_cast<DWORD>(final.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0 || size >= final.size()) {
        fault = systemFault(Step::open);
        return false;
    }
    final.resize(size);
    target = final;
    return true;
}

// A device: written in place, never replaced.
bool writeSpecial(const std::wstring &target, std::span<const uint8_t> contents, Fault &fault) {
    Handle file(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        fault = systemFault(Step::open);
        return false;
    }
    if (!writeAll(file.handle, contents)) {
        fault = systemFault(Step::write);
        return false;
    }
    if (!file.reset()) {
        fault = systemFault(Step::write);
        return false;
    }
    return true;
}

// A new file of a unique name beside target, made with CREATE_NEW so that it
// never takes another file's place. attributes are the replaced file's,
// read-only left out, so that the temporary can always be removed.
HANDLE createTemporary(const std::wstring &target, DWORD attributes, std::wstring &name) {
    if (injected(Step::create)) return INVALID_HANDLE_VALUE;
    std::random_device seed;
    std::mt19937_64 random(seed() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
                           GetTickCount64());
    const std::wstring folder = folderOf(target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        wchar_t suffix[32];
        std::swprintf(suffix, 32, L"\\.tintaro-%012llx.tmp",
                      static_cast<unsigned long long>(random() & 0xffffffffffffull));
        name = folder + suffix;
        const HANDLE file =
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return file;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Why the move over target failed. A file open elsewhere shows as access
// denied; a look at the file tells that apart, so the user hears which.
DWORD replaceError(const std::wstring &target, bool exists) {
    const DWORD code = GetLastError();
    if (code != ERROR_ACCESS_DENIED || !exists) return code;
    const HANDLE probe =
        CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return code;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : code;
}

// Writes contents to a temporary beside target and moves it over target.
// MoveFileExW rather than ReplaceFileW: the latter leaves files of its own
// behind when it fails under some systems (wine). The temporary is made with
// the replaced file's attributes, so they carry over.
bool replaceRegular(const std::string &path, const std::wstring &target, bool exists,
                    DWORD attributes, std::span<const uint8_t> contents, Fault &fault) {
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD own =
        exists && (attributes & kept) != 0 ? attributes & kept : FILE_ATTRIBUTE_NORMAL;
    std::wstring temporary;
    Handle file(createTemporary(target, own, temporary));
    if (!file.valid()) {
        const DWORD code = GetLastError();
        if (exists && code == ERROR_ACCESS_DENIED)
            fault = {Step::refused, "its folder '" + narrowFolderOf(path) + "' is not writable (" +
                                        reason(code) + "), so the file cannot be replaced"};
        else
            fault = {Step::create, reason(code)};
        return false;
    }
    if (!writeAll(file.handle, contents)) {
        fault = systemFault(Step::write);
    } else if (injected(Step::flush) || !FlushFileBuffers(file.handle)) {
        fault = systemFault(Step::flush);
    } else if (!file.reset()) {
        fault = systemFault(Step::write);
    } else if (injected(Step::replace) ||
               !MoveFileExW(temporary.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fault = {Step::replace, reason(replaceError(target, exists))};
    } else {
        return true;
    }
    // fault holds the reason already, so the clean-up may change the error.
    file.reset();
    DeleteFileW(temporary.c_str());
    return false;
}

// Whether the file at target, reached through a link, is one rule allows.
bool linkTargetAllowed(const std::wstring &target, const WriteRule &rule, Fault &fault) {
    if (rule.signature.empty()) return true;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;        // a name not taken yet
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true; // refused as such, further on
    Handle file(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND))
        return true; // a link to nowhere
    std::vector<uint8_t> head(rule.signature.size());
    DWORD got = 0;
    const bool fits =
        file.valid() && GetFileType(file.handle) == FILE_TYPE_DISK &&
        ReadFile(file.handle, head.data(), static_cast<DWORD>(head.size()), &got, nullptr) &&
        got == head.size() && std::equal(head.begin(), head.end(), rule.signature.begin());
    if (fits) return true;
    fault = {Step::refused, "it is a symbolic link to '" +
                                narrowUtf8(target.data(), static_cast<int>(target.size())) +
                                "', which is not " + rule.what + "; not written through it"};
    return false;
}

} // namespace

bool linkAllows(const std::string &path, const WriteRule &rule, Fault &fault) {
    std::wstring target;
    if (!systemPath(path, target, fault)) return false;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return true;
    return followLink(target, fault) && linkTargetAllowed(target, rule, fault);
}

bool removeStaleTemporary(const std::string &, std::string &removed, Fault &) {
    removed.clear();
    return true;
}

bool InputFile::open(const std::string &path, Fault &fault) {
    close();
    std::wstring name;
    if (!systemPath(path, name, fault)) return false;
    if (injected(Step::open)) {
        fault = systemFault(Step::open);
        return false;
    }
    // Backup semantics so that a folder opens too and can be named as one.
    Handle file(CreateFileW(name.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        fault = systemFault(Step::open);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file.handle) != FILE_TYPE_DISK) {
        fault = {Step::refused, "is not a regular file"};
        return false;
    }
    if (!GetFileInformationByHandle(file.handle, &information)) {
        fault = systemFault(Step::open);
        return false;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        fault = {Step::refused, "is a directory"};
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file.handle);
    file.handle = INVALID_HANDLE_VALUE;
    return true;
}

bool InputFile::read(void *buffer, std::size_t size, std::size_t &got, Fault &fault) {
    got = 0;
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (injected(Step::read) ||
        !ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, chunk, &count, nullptr)) {
        fault = systemFault(Step::read);
        return false;
    }
    got = count;
    return true;
}

void InputFile::close() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

// rule.cancelled plays no part: Windows has no signal that interrupts a write.
bool replaceFile(const std::string &path, std::span<const uint8_t> contents, Fault &fault,
                 const WriteRule &rule) {
    std::wstring target;
    if (!systemPath(path, target, fault)) return false;
    if (isDevicePath(target)) return writeSpecial(target, contents, fault);
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND) {
            fault = {code == ERROR_PATH_NOT_FOUND ? Step::create : Step::open, reason(code)};
            return false;
        }
        return replaceRegular(path, target, false, 0, contents, fault);
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (!followLink(target, fault) || !linkTargetAllowed(target, rule, fault)) return false;
        attributes = GetFileAttributesW(target.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return replaceRegular(path, target, false, 0, contents, fault);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        fault = {Step::refused, "Is a directory"};
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        fault = {Step::refused, "the file is read-only"};
        return false;
    }
    return replaceRegular(path, target, true, attributes, contents, fault);
}

} // namespace tintaro::base::files
