// Loads a module by path, checks it and starts it.
#pragma once

#include <string>
#include <string_view>

#include "core/host_abi.h"
#include "host/errors/result.h"
#include "host/loader/module_checks.h"

namespace tintaro::host {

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
    friend Result<LoadedModule> loadModule(const std::string &path);
    LoadedModule(void *handle, const ModuleDescriptor *descriptor)
        : handle_(handle), descriptor_(descriptor) {}
    void close();

    void *handle_ = nullptr;
    const ModuleDescriptor *descriptor_ = nullptr;
};

// Loads the module at path (a path without a slash names a file in the
// working directory; the library search path is never used), runs the
// module checks until one fails, and only then calls its startup function,
// which must return moduleStartupResult. On failure nothing stays loaded.
Result<LoadedModule> loadModule(const std::string &path);

} // namespace tintaro::host
