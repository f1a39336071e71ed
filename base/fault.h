// The one shape of a failure below the host: the step that failed and the
// reason. The file layer names the system call that failed; the codec's
// refusals of what it reads are Step::refused, their reason the whole text.
// The module's slots and the host's Result each convert it in one place.
#pragma once

#include <string>
#include <utility>

namespace tintaro::base {

enum class Step {
    refused, // a rule, not a system call: reason says which
    open,
    read,
    create, // the temporary, or a new file
    write,
    flush,
    replace,
};

struct Fault {
    Step step = Step::refused;
    std::string reason;
};

// A refusal: reason is the whole text.
inline Fault refusal(std::string reason) { return {Step::refused, std::move(reason)}; }

// fault as it reads after "PATH: ", such as "cannot be written: Disk full".
std::string describe(const Fault &fault);
// "PATH: " and describe(fault): how a fault of a named file reads.
std::string describe(const std::string &path, const Fault &fault);

} // namespace tintaro::base
