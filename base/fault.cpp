/*
 * Words a Fault for the user: its step picks the phrase before the reason, and the overload with a
 * path puts that path in front.
 */
#include "base/fault.h"

namespace tintaro::base {

std::string describe(const Fault &fault) {
    switch (fault.step) {
    case Step::refused:
        return fault.reason;
    case Step::open:
        return "cannot be opened: " + fault.reason;
    case Step::read:
        return "cannot be read: " + fault.reason;
    case Step::create:
        return "cannot be created: " + fault.reason;
    case Step::write:
        return "cannot be written: " + fault.reason;
    case Step::flush:
        return "cannot be flushed to disk: " + fault.reason;
    case Step::replace:
        return "cannot be replaced: " + fault.reason;
    }
    // Reached only by a value outside the enumerators; without a default, compilers can warn of a
    // Step that has no case.
    return fault.reason;
}

std::string describe(const std::string &path, const Fault &fault) {
    return path + ": " + describe(fault);
}

} // namespace tintaro::base
