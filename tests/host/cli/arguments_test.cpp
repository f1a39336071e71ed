// Options split the same way in every subcommand: --opt value, --opt=value,
// short forms, "--", and refusals of empty and unknown arguments.
#include <gtest/gtest.h>

#include "host/cli/arguments.h"
#include "host/cli/render_options.h"

namespace tintaro::host {
namespace {

// Feeds literal argument lists to the splitter, the digit reader, the steps that open a command
// and the render options, and compares complete results or messages, so a change of wording fails
// here too. The splitter tests share these three options: help takes no value, output and size
// need one, and size has no short letter. joined turns a split into one string, while capture
// collects the exit code and both output streams of calls that print.
constexpr OptionDef defs[] = {{"help", 'h', false}, {"output", 'o', true}, {"size", 0, true}};

// Each argument becomes "option=value;", an operand just "value;", and a refusal "error: " with
// its message. A flag has an empty value and so shows as "help=;".
std::string joined(std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> list(args);
    const auto split = splitArguments(list, defs);
    if (!split) return "error: " + split.error().message;
    std::string out;
    for (const Argument &arg : *split)
        out += (arg.option.empty() ? "" : std::string(arg.option) + "=") + arg.value + ";";
    return out;
}

TEST(Arguments, BothFormsShortFormsAndOperands) {
    EXPECT_EQ(joined({"--output", "a.png", "--size=2x3", "s.json"}),
              "output=a.png;size=2x3;s.json;");
    // Short forms are reported under their long names, and a value given as the next argument
    // keeps its own "=".
    EXPECT_EQ(joined({"-o", "a=b.png", "-h"}), "output=a=b.png;help=;");
    // Only the first "=" separates the option from its value.
    EXPECT_EQ(joined({"--output=x=y.png"}), "output=x=y.png;");
    // After "--", which is itself dropped, even known options are operands.
    EXPECT_EQ(joined({"--", "-o", "--help"}), "-o;--help;");
    EXPECT_EQ(joined({"-"}), "-;");
}

TEST(Arguments, Refusals) {
    EXPECT_EQ(joined({""}), "error: an empty argument names nothing");
    // The "--" does not make an empty operand acceptable.
    EXPECT_EQ(joined({"--", ""}), "error: an empty argument names nothing");
    EXPECT_EQ(joined({"-o", ""}), "error: --output needs a value, got an empty one");
    EXPECT_EQ(joined({"--output="}), "error: --output needs a value, got an empty one");
    // A missing value is reported with the spelling that was typed, --output here and -o below,
    // while an empty value is reported under the long name in both forms.
    EXPECT_EQ(joined({"--output"}), "error: --output needs a value");
    EXPECT_EQ(joined({"-o"}), "error: -o needs a value");
    EXPECT_EQ(joined({"--help=yes"}), "error: --help takes no value");
    EXPECT_EQ(joined({"--colour=red"}), "error: unknown option '--colour'");
    EXPECT_EQ(joined({"-x"}), "error: unknown option '-x'");
    EXPECT_EQ(joined({"-oa.png"}), "error: unknown option '-oa.png'");
    // A known short option that takes a value gets a hint at the right form; one without a value,
    // or an unknown letter, gets the ordinary refusal, as the last two cases show.
    EXPECT_EQ(joined({"-o=a.png"}), "error: short options take their value as the next "
                                    "argument: '-o VALUE' or '--output=VALUE'");
    EXPECT_EQ(joined({"-h=1"}), "error: --help takes no value");
    EXPECT_EQ(joined({"-x=1"}), "error: unknown option '-x'");
}

// The one number reader of the options: plain digits only, and a value it
// refuses leaves the target as it was.
TEST(Arguments, PlainDigitsOnly) {
    const struct {
        std::string_view text;
        std::size_t maxDigits;
        // -1 is free to mean refused because a sign is never accepted.
        int expected; // -1: refused
    } cases[] = {{"0", 4, 0},        {"9999", 4, 9999}, {"0042", 4, 42}, {"10000", 4, -1},
                 {"", 4, -1},        {"-1", 4, -1},     {"+1", 4, -1},   {" 1", 4, -1},
                 {"1 ", 4, -1},      {"1e3", 4, -1},    {"0x1", 4, -1},  {"9999999", 7, 9999999},
                 {"12345678", 7, -1}};
    for (const auto &c : cases) {
        // No case expects 77, so a refused text that still wrote to the target would show.
        int value = 77;
        const bool read = parseDigits(c.text, c.maxDigits, value);
        EXPECT_EQ(read, c.expected >= 0) << c.text;
        EXPECT_EQ(value, read ? c.expected : 77) << c.text;
    }
}

// What one call returned and printed; code is empty when the command is to go on.
struct Said {
    std::optional<int> code;
    std::string out, err;
};

// Both captures start before the call and are read after it, which also ends them; googletest
// allows one capture of a stream at a time, so calls to this must not be nested.
template <class Call> Said capture(Call &&call) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Said said;
    said.code = call();
    said.out = testing::internal::GetCapturedStdout();
    said.err = testing::internal::GetCapturedStderr();
    return said;
}

// Every command opens alike: a usage error on stderr with exit 2, help on stdout with 0.
TEST(CommandPreamble, UsageErrorsHelpAndGoingOn) {
    // The smallest options type preamble is used with here: a single help flag.
    struct Options {
        bool help = false;
    };
    const Usage usage{"tintaro-host thing", "HELP\n", "Run it with --help.\n"};
    // The message holds a raw escape character, which must reach stderr as the visible text \x1b.
    const Said error =
        capture([&] { return preamble(usage, Result<Options>(failure("bad \x1b word"))); });
    EXPECT_EQ(error.code, 2);
    EXPECT_EQ(error.out, "");
    EXPECT_EQ(error.err, "tintaro-host thing: bad \\x1b word\nRun it with --help.\n");
    const Said help = capture([&] { return preamble(usage, Result<Options>(Options{true})); });
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, "HELP\n");
    EXPECT_EQ(help.err, "");
    const Said on = capture([&] { return preamble(usage, Result<Options>(Options{})); });
    EXPECT_EQ(on.code, std::nullopt);
    EXPECT_EQ(on.out + on.err, "");

    const struct {
        std::vector<std::string_view> args;
        bool helpWord;
        std::optional<int> code;
        // Says which stream gets the help text; it counts only where code is set.
        bool toStdout;
    } firsts[] = {
        {{}, true, 2, false},
        {{"-h"}, false, 0, true},
        {{"--help", "x"}, false, 0, true},
        {{"help"}, true, 0, true},
        {{"help"}, false, std::nullopt, false},
        {{"show", "--help"}, true, std::nullopt, false},
    };
    for (const auto &first : firsts) {
        // An empty list has no first element to name.
        SCOPED_TRACE(first.args.empty() ? "(none)" : std::string(first.args[0]));
        const Said said = capture([&] { return helpFirst(first.args, "HELP\n", first.helpWord); });
        EXPECT_EQ(said.code, first.code);
        // first.code is tested for holding a value, not for being nonzero, so exit code 0 still
        // expects the help text.
        EXPECT_EQ(said.out, first.code && first.toStdout ? "HELP\n" : "");
        EXPECT_EQ(said.err, first.code && !first.toStdout ? "HELP\n" : "");
    }
}

TEST(RenderOptions, NewOptionsAndTheirBounds) {
    // Mixes both ways of giving a value. The capital .PNG is accepted, so the ending is compared
    // without regard to case, and no input file is needed for the parse to succeed.
    const std::vector<std::string_view> args = {
        "--samples=4", "-j", "3", "--frames=2-9", "--output=Out_%02d.PNG", "--dump-scene"};
    const auto options = parseRenderOptions(args);
    ASSERT_TRUE(options.ok()) << options.error().message;
    EXPECT_EQ(options->samples, 4);
    EXPECT_EQ(options->jobs, 3);
    // The range 2-9 includes both its ends.
    EXPECT_EQ(options->frames.front(), 2);
    EXPECT_EQ(options->frames.back(), 9);
    EXPECT_TRUE(options->dumpScene);
    const struct {
        std::vector<std::string_view> args;
        const char *message;
    } refused[] = {
        {{"--samples", "17"}, "--samples takes a whole number from 1 to 16, got '17'"},
        {{"--jobs=0"}, "--jobs takes a whole number from 1 to 64, got '0'"},
        {{"-o", "out.jpg"}, "output 'out.jpg' must end in .png (pictures are PNG)"},
        {{"-o", "png"}, "output 'png' must end in .png (pictures are PNG)"},
    };
    for (const auto &r : refused) {
        const auto parsed = parseRenderOptions(r.args);
        ASSERT_FALSE(parsed.ok()) << r.message;
        EXPECT_EQ(parsed.error().message, r.message);
    }
}

} // namespace
} // namespace tintaro::host
