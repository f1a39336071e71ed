// The toolkit's colour text: #rrggbb in and out.
#include <gtest/gtest.h>

#include "host/toolkit/colour.h"

namespace {

using namespace tintaro::host::toolkit;

TEST(Colours, HexIsSixDigitsAfterAHash) {
    EXPECT_EQ(parseHex("#ff8000"), (Triplet{255, 128, 0}));
    EXPECT_EQ(parseHex("  #A0b1C2 "), (Triplet{160, 177, 194}));
    // "# ff800" and "#-f8000" have the right seven characters, so a length check alone passes
    // them, and strtol would accept the blank and the sign.
    for (const char *bad : {"", "#", "ff8000", "#ff800", "#ff80001", "#gg0000", "# ff800",
                            "#-f8000", "0x00ff00", "#ff 800"})
        EXPECT_FALSE(parseHex(bad)) << bad;
    EXPECT_EQ(hexOf({255, 128, 0}), "#ff8000");
    // Below 0 becomes 00, above 255 becomes ff, and 16 is 10 in hex.
    EXPECT_EQ(hexOf({-4, 300, 16}), "#00ff10") << "clamped";
}

} // namespace
