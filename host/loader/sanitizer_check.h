// Whether a module needs a sanitizer runtime that this host lacks. Such a
// module either aborts the process inside dlopen (GCC's runtime insists on
// coming first) or fails with an undefined __asan_ symbol (clang leaves the
// runtime to the executable); both are worth a plain hint instead.
#pragma once

#include <optional>
#include <string>

namespace tintaro::host {

// The sanitizer runtime library the ELF file at path needs ("libasan.so.8"),
// read from its dynamic section; nothing for other files or on any doubt.
std::optional<std::string> neededSanitizerRuntime(const std::string &path);

// Whether a dlopen error names a sanitizer's symbol.
bool mentionsSanitizer(const std::string &dlopenError);

// The hint for a sanitized module at path in this unsanitized host.
std::string sanitizerHint(const std::string &path, const std::string &what);

} // namespace tintaro::host
