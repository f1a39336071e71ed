// The toolkit's colour conversions agree with the shader's, so that an HSV
// control set from a picked colour reads as the module would convert it.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/toolkit/colour.h"
#include "render/composite.h"

namespace {

using namespace tintaro::host::toolkit;

// Each triple is fed to both directions, once read as RGB and once as HSV, so hue too runs through
// all of 0 to 255.
TEST(Colours, ConversionsAgreeWithTheShadersForEveryColour) {
    int rgbMismatches = 0, hsvMismatches = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                // The shader's functions convert in place, hence the copies and the reload before
                // the second conversion.
                int32_t x = r, y = g, z = b;
                tintaro::rgbToHsv(x, y, z);
                // The count rises on a mismatch alone, and only the first four print a failure;
                // the rest still count toward the totals checked at the end.
                if (rgbToHsv({r, g, b}) != Triplet{x, y, z} && ++rgbMismatches < 5)
                    ADD_FAILURE() << "rgbToHsv " << r << " " << g << " " << b;
                x = r, y = g, z = b;
                tintaro::hsvToRgb(x, y, z);
                if (hsvToRgb({r, g, b}) != Triplet{x, y, z} && ++hsvMismatches < 5)
                    ADD_FAILURE() << "hsvToRgb " << r << " " << g << " " << b;
            }
    EXPECT_EQ(rgbMismatches, 0);
    EXPECT_EQ(hsvMismatches, 0);
}

TEST(Colours, HexIsSixDigitsAfterAHash) {
    EXPECT_EQ(parseHex("#ff8000"), (Triplet{255, 128, 0}));
    EXPECT_EQ(parseHex("  #A0b1C2 "), (Triplet{160, 177, 194}));
    for (const char *bad : {"", "#", "ff8000", "#ff800", "#ff80001", "#gg0000", "# ff800",
                            "#-f8000", "0x00ff00", "#ff 800"})
        EXPECT_FALSE(parseHex(bad)) << bad;
    EXPECT_EQ(hexOf({255, 128, 0}), "#ff8000");
    // -4 becomes 00 and 300 becomes ff, while 16 keeps its leading place as 10, so the result has
    // six digits even for a triple out of range.
    EXPECT_EQ(hexOf({-4, 300, 16}), "#00ff10") << "clamped";
}

} // namespace
