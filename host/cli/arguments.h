// The command line of a subcommand, split into options and operands the same
// way everywhere: "--name value" and "--name=value" alike, short options as
// "-o value" (not "-o=value"), and "--" ending the options. An empty value or
// operand is an error, since it names no file and no number. And the opening
// every command shares: help on -h or --help, usage errors with exit 2.
#pragma once

#include <cstdio>
#include <optional>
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

// What a command says about its own use.
struct Usage {
    std::string prefix; // what its messages start with: "tintaro-host render"
    const char *text;   // its help, printed for -h and --help
    // Printed after a usage error's line: the help again, a line that points
    // to it ("Run 'tintaro-host render --help' for the options.\n"), or nothing.
    std::string afterError;
};

// Says "PREFIX: MESSAGE" and what follows a usage error on standard error;
// returns 2, the exit code of bad usage.
int usageError(const Usage &usage, const Error &error);

// The opening every command shares, once its arguments are parsed: a parse
// that failed is a usage error (exit 2), options asking for help print it
// (exit 0). nullopt: the command goes on.
template <class Options>
std::optional<int> preamble(const Usage &usage, const Result<Options> &parsed) {
    if (!parsed) return usageError(usage, parsed.error());
    if (parsed->help) {
        std::fputs(usage.text, stdout);
        return 0;
    }
    return std::nullopt;
}

// For a command whose first argument picks what it does (a command, an
// engine, a subcommand): none prints the help on standard error (exit 2),
// -h or --help, and the word help where helpWord allows it, on standard
// output (exit 0). nullopt: the first argument is for the command to read.
std::optional<int> helpFirst(std::span<const std::string_view> args, const char *help,
                             bool helpWord);

} // namespace tintaro::host
