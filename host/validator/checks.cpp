/*
 * Joins the five groups of checks into one list on the first call to allChecks, in the order they
 * are named; later calls hand out that same list.
 */
#include "host/validator/checks.h"

namespace tintaro::host::validator {

const std::vector<Check> &allChecks() {
    static const std::vector<Check> checks = [] {
        std::vector<Check> all;
        for (std::vector<Check> (*group)() :
             {loadChecks, entryChecks, instanceChecks, renderChecks, interfaceChecks}) {
            std::vector<Check> more = group();
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }();
    return checks;
}

} // namespace tintaro::host::validator
