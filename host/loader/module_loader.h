// Loads a shader module by path and checks its descriptor and server table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/host_abi.h"

namespace tintaro::host {

// The longest server table accepted, terminating row included.
inline constexpr int maxServerRows = 64;

// A module loaded with dlopen; closed (after its shutdown function) when the
// object is destroyed. Movable, not copyable.
class LoadedModule {
  public:
    LoadedModule(LoadedModule &&other) noexcept;
    LoadedModule &operator=(LoadedModule &&other) noexcept;
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;
    ~LoadedModule();

    // The module's _mod_descrip, valid while the object lives.
    const ModuleDescriptor &descriptor() const { return *descriptor_; }
    // The entry of the server with that class and name, or null.
    ServerEntry findServer(std::string_view className, std::string_view name) const;

  private:
    friend std::optional<LoadedModule> loadModule(const std::string &path, std::string &error);
    LoadedModule(void *handle, const ModuleDescriptor *descriptor)
        : handle_(handle), descriptor_(descriptor) {}
    void close();

    void *handle_ = nullptr;
    const ModuleDescriptor *descriptor_ = nullptr;
};

// Loads the module at path (a path without a slash names a file in the
// working directory; the library search path is never used), checks every
// word of its descriptor, its server table (rows complete, ended by a row of
// nulls within maxServerRows) and the result of its startup function.
// On failure: nothing stays loaded and error holds a one-line reason.
std::optional<LoadedModule> loadModule(const std::string &path, std::string &error);

} // namespace tintaro::host
