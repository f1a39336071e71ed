// What the host prints of outside text: one line, valid UTF-8, nothing a
// terminal obeys.
#include <gtest/gtest.h>

#include <string>

#include "host/errors/result.h"

namespace tintaro::host {
namespace {

struct Case {
    std::string in, controls, utf8; // escapeControls and validUtf8 of in
};

const Case cases[] = {
    {"plain ASCII", "plain ASCII", "plain ASCII"},
    {"grün 表 \xf0\x9f\x8e\xa8", "grün 表 \xf0\x9f\x8e\xa8", "grün 表 \xf0\x9f\x8e\xa8"},
    {"a\nb\tc\rd\x1b[2J\x7f", "a\\nb\\tc\\rd\\x1b[2J\\x7f", "a\nb\tc\rd\x1b[2J\x7f"},
    {std::string("nul\0byte", 8), "nul\\x00byte", std::string("nul\0byte", 8)},
    {"\xff\xfe", "\\xff\\xfe", "\\xff\\xfe"},
    {"cut \xe2\x82", "cut \\xe2\\x82", "cut \\xe2\\x82"},                 // a sequence cut short
    {"\xc0\xaf over", "\\xc0\\xaf over", "\\xc0\\xaf over"},              // an overlong '/'
    {"\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},               // a surrogate
    {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\\xf4\\x90\\x80\\x80"}, // past U+10FFFF
    {"\x80lone", "\\x80lone", "\\x80lone"},                               // a continuation alone
    {"\xc2\x9b"
     "31m",
     "\\xc2\\x9b31m",
     "\xc2\x9b"
     "31m"}, // C1 control sequence introducer
    {"\xc2\xa0nbsp", "\xc2\xa0nbsp", "\xc2\xa0nbsp"},
};

TEST(Escaping, ControlsAndBytesThatAreNotUtf8AreEscaped) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.controls);
        EXPECT_EQ(escapeControls(c.in), c.controls);
        EXPECT_EQ(validUtf8(c.in), c.utf8);
    }
}

TEST(Escaping, DescribeEscapesEveryPart) {
    EXPECT_EQ(describe({"dir\xff/a\x1b.json", "keys[0]", "bad\n"}),
              "dir\\xff/a\\x1b.json: keys[0]: bad\\n");
}

} // namespace
} // namespace tintaro::host
