// The command line of a subcommand, split into options and operands the same
// way everywhere: "--name value" and "--name=value" alike, short options as
// "-o value" (not "-o=value"), and "--" ending the options. An empty value or
// operand is an error, since it names no file and no number.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/errors/result.h"

namespace tintaro::host {

struct OptionDef {
    std::string_view name; // long form, without the dashes
    char shortName = 0;    // 0: none
    bool takesValue = false;
};

struct Argument {
    std::string_view option; // the long name; empty for an operand
    std::string value;       // the option's value, or the operand
};

// args split by defs; an error names an unknown option, a missing or empty
// value, a value given to a flag, or an empty operand.
Result<std::vector<Argument>> splitArguments(std::span<const std::string_view> args,
                                             std::span<const OptionDef> defs);

// text as a plain decimal number of 1 to maxDigits (at most 9) digits, no sign
// and no spaces, into value; false, value unchanged, for anything else.
bool parseDigits(std::string_view text, std::size_t maxDigits, int &value);

} // namespace tintaro::host
