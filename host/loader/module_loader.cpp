#include "host/loader/module_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/loader/module_checks.h"

namespace tintaro::host {

namespace {

// dlopen searches the library path for a name without a slash; a module
// path always names a file.
std::string filePath(const std::string &path) {
    return path.find('/') == std::string::npos ? "./" + path : path;
}

// Empty when path names a regular file; else why not.
std::string fileProblem(const std::string &path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::strerror(errno);
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    return "";
}

std::string lastDlError() {
    const char *text = dlerror();
    return text == nullptr ? "unknown reason" : text;
}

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
    dlclose(handle_);
    handle_ = nullptr;
    descriptor_ = nullptr;
}

ServerEntry LoadedModule::findServer(std::string_view className, std::string_view name) const {
    if (descriptor_ == nullptr) return nullptr;
    for (const ServerRecord *row = descriptor_->servers; row->entry != nullptr; ++row)
        if (className == row->className && name == row->name) return row->entry;
    return nullptr;
}

std::optional<LoadedModule> loadModule(const std::string &path, std::string &error) {
    const std::string file = filePath(path);
    if (std::string problem = fileProblem(file); !problem.empty()) {
        error = "cannot open module '" + path + "': " + problem;
        return std::nullopt;
    }
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = "'" + path + "' is not a loadable module: " + lastDlError();
        return std::nullopt;
    }
    const auto *descriptor = static_cast<const ModuleDescriptor *>(dlsym(handle, "_mod_descrip"));
    std::string fault = descriptor == nullptr ? "no _mod_descrip symbol"
                                              : checkDescriptorSymbol(descriptor, handle);
    if (fault.empty()) fault = checkDescriptor(*descriptor, handle);
    if (!fault.empty()) {
        dlclose(handle);
        error = "module '" + path + "': " + fault;
        return std::nullopt;
    }
    return LoadedModule(handle, descriptor);
}

} // namespace tintaro::host
