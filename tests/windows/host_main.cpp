// tintaro-windows-host [MODULE]: loads tintaro.p (by default the one beside
// this program) with LoadLibrary, drives it through the contract and prints
// "N passed, N failed". Exit status 0 only when nothing failed.
// tintaro-windows-host --time MODULE...: prints how long evaluate takes in
// each module, one after the other in this one process.
#include <cstdio>
#include <cstring>

#include "tests/windows/windows_host.h"

namespace tintaro::test {

namespace {

// Only check changes these two counters; main prints them and turns failures into the exit status.
int passes = 0;
int failures = 0;

// Cuts at the last slash of either kind: "C:\\bin/host.exe" gives "C:\\bin". A bare file name has
// no slash and gives ".", the current folder.
std::string folderOf(const std::string &path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string ownFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // GetModuleFileNameA returns the buffer size when it had to cut the path, so a length of
    // MAX_PATH counts as failure, like 0.
    return length == 0 || length == MAX_PATH ? "." : folderOf(std::string(path, length));
}

// A new, empty folder for the files the cases write, with a space in its name.
std::string scratchFolder() {
    char temporary[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, temporary);
    // GetTempPathA returns the size it needs when the buffer is too small, so a length of MAX_PATH
    // or more means path was not filled.
    std::string base = length == 0 || length >= MAX_PATH ? "." : std::string(temporary, length);
    // The system's path ends in a backslash, and the join below adds its own.
    if (!base.empty() && base.back() == '\\') base.pop_back();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = base + "\\tintaro host " +
                                   std::to_string(GetCurrentProcessId()) + "-" +
                                   std::to_string(attempt);
        // CreateDirectoryA fails on a name that exists, so success proves the folder is new and
        // empty. A leftover from an earlier process with the same id just moves on to the next
        // attempt number.
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
    }
    return "";
}

// Works depth first, because RemoveDirectoryA takes only an empty folder. Failed deletions are not
// reported.
void removeFolder(const std::string &folder) {
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            // Without this the recursion would enter the folder itself and its parent. In a
            // do-while loop, continue still runs FindNextFileA, so the search moves on.
            if (name == "." || name == "..") continue;
            const std::string path = folder + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeFolder(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &entry));
        // Closed before the removal below, since an open search keeps a handle on the folder.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

ServerEntry findServer(const ModuleDescriptor &descriptor, const char *className) {
    // The descriptor cases report a table that is missing or not ended.
    const ServerRecord *row = descriptor.servers;
    // A null className ends the table; the limit of 16 rows bounds the walk when that end is
    // absent. Both the class and the name "Tintaro" must match.
    for (int i = 0; row != nullptr && i < 16 && row->className != nullptr; ++i, ++row)
        if (std::strcmp(row->className, className) == 0 && row->name != nullptr &&
            std::strcmp(row->name, "Tintaro") == 0)
            return row->entry;
    return nullptr;
}

} // namespace

void check(bool ok, const std::string &what) {
    if (ok) {
        ++passes;
        return;
    }
    ++failures;
    std::printf("FAILED: %s\n", what.c_str());
}

// Asks the system which loaded module holds the address and compares handles. The reference count
// stays unchanged, so no FreeLibrary is owed.
bool insideModule(const void *address, HMODULE module) {
    HMODULE owner = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCSTR>(address), &owner) &&
           owner == module;
}

} // namespace tintaro::test

namespace {

// Loads the module at path and finds its descriptor and servers.
bool loadModule(const std::string &path, tintaro::test::Module &module) {
    using namespace tintaro::test;
    module.handle = LoadLibraryA(path.c_str());
    if (module.handle == nullptr) {
        std::printf("cannot load %s (error %lu)\n", path.c_str(), GetLastError());
        return false;
    }
    module.descriptor = reinterpret_cast<const ModuleDescriptor *>(
        reinterpret_cast<void *>(GetProcAddress(module.handle, "_mod_descrip")));
    // A missing descriptor still returns true with the entries not looked up, so main can count it
    // as a failed check instead of stopping.
    if (module.descriptor != nullptr) {
        module.shaderEntry = findServer(*module.descriptor, "ShaderHandler");
        module.interfaceEntry = findServer(*module.descriptor, "ShaderInterface");
    }
    return true;
}

int timeEvaluate(int count, char **paths) {
    using namespace tintaro::test;
    for (int i = 0; i < count; ++i) {
        Module module;
        if (!loadModule(paths[i], module)) return 1;
        // This call fills module.ops, so it must succeed before evaluateNanoseconds uses the
        // module.
        if (module.shaderEntry == nullptr ||
            module.shaderEntry(serverInterfaceVersion, lookup, &module.ops, nullptr) != serverOk) {
            std::printf("%s: no shader server\n", paths[i]);
            return 1;
        }
        std::printf("%s: %.1f ns per evaluate\n", paths[i], evaluateNanoseconds(module));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    using namespace tintaro::test;
    if (argc >= 2 && std::strcmp(argv[1], "--time") == 0) {
        if (argc == 2) {
            std::printf("usage: tintaro-windows-host --time MODULE...\n");
            return 2;
        }
        // With "--time a.p b.p" argc is 4, so two paths are passed, starting at argv[2].
        return timeEvaluate(argc - 2, argv + 2);
    }
    if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "--help") == 0)) {
        std::printf("usage: tintaro-windows-host [MODULE]\n"
                    "       tintaro-windows-host --time MODULE...\n"
                    "Loads MODULE (default: tintaro.p beside this program) and runs the\n"
                    "contract's cases against it; prints N passed, N failed. With --time,\n"
                    "prints how long evaluate takes in each MODULE.\n");
        // Help that was asked for exits 0; too many arguments exit 2.
        return argc == 2 ? 0 : 2;
    }
    const std::string path = argc == 2 ? argv[1] : ownFolder() + "\\tintaro.p";
    Module module;
    if (!loadModule(path, module)) return 1;
    check(module.descriptor != nullptr, "GetProcAddress finds _mod_descrip");
    if (module.descriptor != nullptr) descriptorCases(module);
    check(module.shaderEntry != nullptr && module.interfaceEntry != nullptr,
          "both servers are in the table");
    if (module.shaderEntry != nullptr && module.interfaceEntry != nullptr) {
        entryCases(module);
    }
    // main never fills module.ops itself and relies on the cases above for it, so their order
    // matters.
    if (module.ops.create != nullptr) {
        runtimeCases(module);
        lifecycleCases(module);
        evaluateCases(module);
        precisionCases(module);
        const std::string folder = scratchFolder();
        check(!folder.empty(), "a scratch folder can be made");
        // With an empty name, "\\presets" would land at the root of the current drive.
        if (!folder.empty()) {
            blockCases(module, folder);
            presetFileCases(module, folder);
            removeFolder(folder);
        }
    }
    std::printf("%d passed, %d failed\n", passes, failures);
    return failures == 0 ? 0 : 1;
}
