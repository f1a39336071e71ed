// The stand-in host's module loader on Windows: the DLL is loaded with
// LoadLibraryW and its _mod_descrip found with GetProcAddress, so that tests
// drive the real DLL. A path without a folder names a file beside the
// running program, where the cross build puts tintaro.p.
#include "host/loader/module_loader.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <utility>

namespace tintaro::host {

namespace {

// Module paths in tests are ASCII, so they widen character by character.
std::wstring widePath(const std::string &path) {
    std::wstring wide(path.begin(), path.end());
    if (wide.find_first_of(L"/\\") != std::wstring::npos) return wide;
    std::wstring program(MAX_PATH, L'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    program.resize(length);
    const std::size_t folderEnd = program.find_last_of(L"\\/");
    if (folderEnd == std::wstring::npos) return wide;
    return program.substr(0, folderEnd + 1) + wide;
}

HMODULE moduleOf(void *handle) { return static_cast<HMODULE>(handle); }

} // namespace

LoadedModule::LoadedModule(LoadedModule &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      descriptor_(std::exchange(other.descriptor_, nullptr)) {}

LoadedModule &LoadedModule::operator=(LoadedModule &&other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        descriptor_ = std::exchange(other.descriptor_, nullptr);
    }
    return *this;
}

LoadedModule::~LoadedModule() { close(); }

void LoadedModule::close() {
    if (handle_ == nullptr) return;
    descriptor_->shutdown();
    FreeLibrary(moduleOf(handle_));
    handle_ = nullptr;
    descriptor_ = nullptr;
}

ServerEntry LoadedModule::findServer(std::string_view className, std::string_view name) const {
    if (descriptor_ == nullptr) return nullptr;
    for (const ServerRecord *row = descriptor_->servers; row->entry != nullptr; ++row)
        if (className == row->className && name == row->name) return row->entry;
    return nullptr;
}

Result<LoadedModule> loadModule(const std::string &path) {
    HMODULE handle = LoadLibraryW(widePath(path).c_str());
    if (handle == nullptr)
        return failure("cannot load module '" + path + "': error " +
                       std::to_string(GetLastError()));
    const auto *descriptor = reinterpret_cast<const ModuleDescriptor *>(
        reinterpret_cast<void *>(GetProcAddress(handle, "_mod_descrip")));
    if (descriptor == nullptr || descriptor->startup == nullptr ||
        descriptor->startup() != moduleStartupResult) {
        FreeLibrary(handle);
        return failure("module '" + path + "' has no descriptor or did not start");
    }
    return LoadedModule(handle, descriptor);
}

} // namespace tintaro::host
