// The file check made before a module is given to dlopen: the dynamic linker
// maps the file's segments and dies of SIGBUS on a file cut short, so a
// module must be an ELF shared object for this machine whose program headers
// and segments lie within the file.
#pragma once

#include <string>

#include "host/errors/result.h"

namespace tintaro::host {

// Empty when the file at path is such an object; else an error whose message
// says what is wrong (without the path).
Result<void> checkSharedObjectFile(const std::string &path);

} // namespace tintaro::host
