// A folder of the test's own for file tests that run alike on POSIX and on
// Windows. Names are UTF-8; on Windows every call is the wide-character one,
// so that what the tests see is what the system holds, not a code page's view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tintaro::test {

// The platform's folder separator.
#ifdef _WIN32
inline constexpr char separator = '\\';
#else
inline constexpr char separator = '/';
#endif

class ScratchFolder {
  public:
    // A new empty folder in the system's temporary folder, named after label.
    explicit ScratchFolder(const std::string &label);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + separator + name; }

  private:
    std::string path_;
};

// The names in folder, sorted, "." and ".." left out (FindFirstFileW on Windows).
std::vector<std::string> namesIn(const std::string &folder);
bool makeFolder(const std::string &path);
bool putFile(const std::string &path, const std::vector<uint8_t> &bytes);
// The file's bytes; empty when it cannot be read.
std::vector<uint8_t> contentsOf(const std::string &path);
// Sets or clears write permission: the mode's write bits, or the read-only attribute.
bool setReadOnly(const std::string &path, bool readOnly);

} // namespace tintaro::test
