/*
 * Brings a module from a path to a running state and ties its lifetime to an object. loadModule
 * goes through fixed stages: a regular file, no sanitizer runtime this host lacks, dlopen, the
 * table of checks, then startup. A failure at any stage returns a message, after closing the
 * handle if there is one. The LoadedModule it returns owns the handle, and close undoes the work
 * in reverse, shutdown before dlclose.
 */
#include "host/loader/module_loader.h"

#include "host/loader/sanitizer_check.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tintaro::host {

namespace {

// dlopen searches the library path for a name without a slash; a module
// path always names a file.
std::string filePath(const std::string &path) {
    // "wood.so" becomes "./wood.so", while "lib/wood.so" is left as it is. Messages keep the path
    // as the caller gave it.
    return path.find('/') == std::string::npos ? "./" + path : path;
}

// Whether path names a regular file; else why not.
Result<void> regularFile(const std::string &path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return failure(std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return failure("not a regular file");
    return {};
}

// Calls the module's startup, which must give moduleStartupResult.
Result<void> start(const ModuleDescriptor &descriptor) {
    const uintptr_t started = descriptor.startup();
    if (started == moduleStartupResult) return {};
    return failure("startup returned " + std::to_string(started) + " (expected " +
                   std::to_string(moduleStartupResult) + ")");
}

std::string lastDlError() {
    // dlerror hands over the latest error and clears it, so this must come right after the failed
    // call, and once.
    const char *text = dlerror();
    return text == nullptr ? "unknown reason" : text;
}

} // namespace

// The source is left with a null handle, so its destructor does nothing and the module is shut
// down once.
LoadedModule::LoadedModule(LoadedModule &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      descriptor_(std::exchange(other.descriptor_, nullptr)) {}

LoadedModule &LoadedModule::operator=(LoadedModule &&other) noexcept {
    if (this != &other) {
        // The module held so far is shut down and closed before the new one takes its place; the
        // self-assignment test keeps this from closing the very module being moved.
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        descriptor_ = std::exchange(other.descriptor_, nullptr);
    }
    return *this;
}

LoadedModule::~LoadedModule() { close(); }

void LoadedModule::close() {
    if (handle_ == nullptr) return;
    // The shutdown function and the descriptor both lie in the module's memory, so the call must
    // come before dlclose may unmap them.
    descriptor_->shutdown();
    dlclose(handle_);
    handle_ = nullptr;
    descriptor_ = nullptr;
}

ServerEntry LoadedModule::findServer(std::string_view className, std::string_view name) const {
    if (descriptor_ == nullptr) return nullptr;
    // The loop has no bound of its own and compares names without a null test: it relies on the
    // server table check having proved a terminating row and complete rows before it.
    for (const ServerRecord *row = descriptor_->servers; row->entry != nullptr; ++row)
        if (className == row->className && name == row->name) return row->entry;
    return nullptr;
}

Result<LoadedModule> loadModule(const std::string &path) {
    const std::string file = filePath(path);
    if (const Result<void> regular = regularFile(file); !regular)
        return failure("cannot open module '" + path + "': " + regular.error().message);
#ifndef TINTARO_HOST_SANITIZED
    // Checked before dlopen: GCC's runtime would abort the process there.
    if (const auto runtime = neededSanitizerRuntime(file))
        return failure(sanitizerHint(path, "it needs " + *runtime));
#endif
    // RTLD_NOW makes undefined symbols fail here, not at a later call into the module; RTLD_LOCAL
    // keeps its symbols out of the lookup for objects loaded afterwards.
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const std::string reason = lastDlError();
#ifndef TINTARO_HOST_SANITIZED
        if (mentionsSanitizer(reason)) return failure(sanitizerHint(path, reason));
#endif
        return failure("'" + path + "' is not a loadable module: " + reason);
    }
    // dlsym may give null here; the descriptor symbol check reports that, and descriptor is
    // dereferenced below only when the last finding passed.
    const ModuleUnderCheck module{handle, dlsym(handle, "_mod_descrip")};
    const Finding last = runModuleChecks(module, true).back();
    const auto *descriptor = static_cast<const ModuleDescriptor *>(module.descriptorSymbol);
    // Started only once every check has passed; a refused start leaves nothing to shut down.
    const Result<void> ready = last.passed ? start(*descriptor) : failure(last.reason);
    if (!ready) {
        dlclose(handle);
        return failure("module '" + path + "': " + ready.error().message);
    }
    // From here the destructor owes the module one shutdown, which matches the one startup that
    // succeeded.
    return LoadedModule(handle, descriptor);
}

} // namespace tintaro::host
