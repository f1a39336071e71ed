/*
 * Checks the base64 decoder against the test encoder, then each against fixed texts, so a mistake
 * the two share would still show.
 */
#include <gtest/gtest.h>

#include "host/scene/base64.h"

namespace tintaro::host {
namespace {

TEST(Base64, RoundTripsEveryLengthAndByteValue) {
    std::vector<uint8_t> bytes;
    for (int n = 0; n < 300; ++n) {
        const auto decoded = decodeBase64(encodeBase64(bytes));
        ASSERT_TRUE(decoded.has_value()) << n;
        EXPECT_EQ(*decoded, bytes) << n;
        // Pushed after the checks, so pass n tests exactly n bytes, starting with none. As 37 is
        // odd, the low byte takes 256 different values before it repeats.
        bytes.push_back(static_cast<uint8_t>(n * 37 + 11));
    }
}

TEST(Base64, KnownTextsAndRefusals) {
    EXPECT_EQ(encodeBase64(std::vector<uint8_t>{'f', 'o', 'o', 'b'}), "Zm9vYg==");
    EXPECT_EQ(decodeBase64("Zm9v\nYmFy").value(),
              (std::vector<uint8_t>{'f', 'o', 'o', 'b', 'a', 'r'}));
    const char *bad[] = {"Zm9", "Zm9vY===", "Zm=v", "Zm9v!A==", "Zh==" /* stray low bits */,
                         "=AAA"};
    for (const char *text : bad)
        EXPECT_FALSE(decodeBase64(text).has_value()) << text;
}

} // namespace
} // namespace tintaro::host
