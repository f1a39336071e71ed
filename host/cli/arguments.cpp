/*
 * Splits a subcommand's arguments against a table of option definitions and gives the shared
 * replies to bad usage and to calls for help. The splitter goes through the arguments once, left
 * to right, and stops at the first one it must refuse, so a caller gets either the whole list in
 * the order given or a single error. It judges only the form of an argument; what a value means is
 * for the caller to check, with parseDigits for whole numbers.
 */
#include "host/cli/arguments.h"

namespace tintaro::host {
namespace {

// Only the full name matches, so a shortened long option counts as unknown. The result points into
// defs.
const OptionDef *findLong(std::span<const OptionDef> defs, std::string_view name) {
    for (const OptionDef &def : defs)
        if (def.name == name) return &def;
    return nullptr;
}

const OptionDef *findShort(std::span<const OptionDef> defs, char name) {
    for (const OptionDef &def : defs)
        if (def.shortName != 0 && def.shortName == name) return &def;
    return nullptr;
}

} // namespace

Result<std::vector<Argument>> splitArguments(std::span<const std::string_view> args,
                                             std::span<const OptionDef> defs) {
    std::vector<Argument> out;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // An empty argument does not start with a dash, so it reaches this branch too and is
        // refused here.
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            if (arg.empty()) return failure("an empty argument names nothing");
            out.push_back({{}, std::string(arg)});
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionDef *def = nullptr;
        std::string_view shown = arg;
        bool inlineValue = false;
        std::string_view value;
        if (arg.starts_with("--")) {
            const std::string_view body = arg.substr(2);
            const auto equals = body.find('=');
            // Without '=' the position is npos and substr takes the whole body as the name.
            def = findLong(defs, body.substr(0, equals));
            if (equals != std::string_view::npos) {
                inlineValue = true;
                value = body.substr(equals + 1);
                shown = arg.substr(0, equals + 2);
            }
        } else if (arg.size() == 2) {
            // Only a dash and one letter get here; "-ofile" finds no definition and ends as an
            // unknown option.
            def = findShort(defs, arg[1]);
        } else if (arg[2] == '=') {
            // getopt would take "=x" as the value of "-o=x": refuse it, saying how to write it.
            if (const OptionDef *known = findShort(defs, arg[1])) {
                const std::string name = "--" + std::string(known->name);
                if (!known->takesValue) return failure(name + " takes no value");
                return failure("short options take their value as the next argument: '" +
                               std::string(arg.substr(0, 2)) + " VALUE' or '" + name + "=VALUE'");
            }
        }
        if (def == nullptr)
            return failure("unknown option '" + std::string(arg.substr(0, arg.find('='))) + "'");
        const std::string name = "--" + std::string(def->name);
        if (!def->takesValue) {
            if (inlineValue) return failure(name + " takes no value");
            // The option is a view of the definition's text, which must outlive the returned list.
            out.push_back({def->name, {}});
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) return failure(std::string(shown) + " needs a value");
            // The next argument is the value whatever it looks like: "-o --json" gives -o the
            // value "--json".
            value = args[++i];
        }
        if (value.empty()) return failure(name + " needs a value, got an empty one");
        out.push_back({def->name, std::string(value)});
    }
    return out;
}

int usageError(const Usage &usage, const Error &error) {
    std::fprintf(stderr, "%s: %s\n%s", usage.prefix.c_str(), describe(error).c_str(),
                 usage.afterError.c_str());
    return 2;
}

std::optional<int> helpFirst(std::span<const std::string_view> args, const char *help,
                             bool helpWord) {
    if (args.empty()) {
        std::fputs(help, stderr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || (helpWord && args[0] == "help")) {
        std::fputs(help, stdout);
        return 0;
    }
    return std::nullopt;
}

bool parseDigits(std::string_view text, std::size_t maxDigits, int &value) {
    // Nine digits make at most 999999999, which fits an int, so the sum below cannot overflow.
    if (text.empty() || text.size() > maxDigits || maxDigits > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

} // namespace tintaro::host
