// Composite modes, and the per-sample HSV conversions against the general ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "module/instance.h"
#include "render/composite.h"
#include "tests/rules/triples.h"

namespace tintaro {
namespace {

using test::toHsv;
using test::toRgb;
using test::Triple;

struct ComponentCase {
    int mode;
    double base, top, expected;
};

const ComponentCase componentCases[] = {
    {modeNormal, 0.2, 0.7, 0.7},
    {modeMultiply, 0.5, 0.4, 0.2},
    {modeScreen, 0.5, 0.5, 0.75},
    {modeOverlay, 0.5, 0.5, 0.5},
    // A mix of Screen and Multiply weighted by the base, not the piecewise overlay (0.5).
    {modeOverlay, 0.25, 1.0, 0.4375},
    {modeDifference, 0.2, 0.5, 0.3},
    {modeDifference, 0.5, 0.2, 0.3},
    {modeAddition, 0.7, 0.6, 1.0},
    {modeAddition, -0.5, 0.2, -0.3},
    {modeSubtract, 0.2, 0.5, 0.0},
    {modeSubtract, 1.5, 0.2, 1.3},
    {modeDarken, 0.3, 0.6, 0.3},
    {modeDarken, 0.6, 0.3, 0.3},
    {modeLighten, 0.3, 0.6, 0.6},
    {modeLighten, 0.6, 0.3, 0.6},
};

TEST(CompositeColors, ComponentModes) {
    for (const ComponentCase &row : componentCases) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << row.mode << " base " << row.base << " top " << row.top);
        const double base[3] = {row.base, 0.0, 1.0};
        double top[3] = {row.top, 0.0, 1.0};
        compositeColors(row.mode, base, top);
        EXPECT_DOUBLE_EQ(top[0], row.expected);
        // The other components go by their own operands only.
        double alone[3] = {0.0, 0.0, 0.0};
        const double zero[3] = {0.0, 0.0, 0.0};
        compositeColors(row.mode, zero, alone);
        // Component 1 has operands 0 and 0 in both calls, so an equal result shows that component
        // 0 had no influence on it.
        EXPECT_EQ(top[1], alone[1]);
    }
}

// The clamping modes are computed by min and max without branches: the
// plain comparisons' results, bit for bit, on specials and signed zeros too.
TEST(CompositeColors, ClampingModesAsThePlainComparisons) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double operands[] = {nan, inf, -inf, 0.0, -0.0, 1.0, -1.0, 0.5, 0.25, 0.75, 2.0, 1e308};
    // Comparing bits tells 0.0 from -0.0, which == does not, and lets a NaN match itself.
    const auto bits = [](double x) { return std::bit_cast<uint64_t>(x); };
    for (const double b : operands)
        for (const double t : operands) {
            SCOPED_TRACE(::testing::Message() << "base " << b << " top " << t);
            // A NaN sum fails the comparison and so passes through unclamped.
            EXPECT_EQ(bits(componentMode(modeAddition, b, t)), bits(b + t > 1.0 ? 1.0 : b + t));
            EXPECT_EQ(bits(componentMode(modeSubtract, b, t)), bits(b - t < 0 ? 0 : b - t));
            // The comparison is false for equal operands and for NaN, so Darken then gives the top
            // and Lighten the base. That decides the sign of the result for 0.0 against -0.0, and
            // which operand comes out when one is NaN.
            EXPECT_EQ(bits(componentMode(modeDarken, b, t)), bits(b < t ? b : t));
            EXPECT_EQ(bits(componentMode(modeLighten, b, t)), bits(b < t ? t : b));
            EXPECT_EQ(bits(componentMode(modeDifference, b, t)), bits(b - t >= 0 ? b - t : t - b));
        }
}

// One component's conversion without branches is the two plain clamps and
// the truncation of their sum: at and around both limits, both signs, the
// specials (NaN gives 0), and a sweep beyond the 0..1 range.
TEST(OperandConversion, OneComponentAsThePlainClamps) {
    // One of the two parts is zero, so each limit acts on its own sign: -1.0 gives above 0 and
    // below -255, in sum -255. NaN fails both comparisons and gives 0. The limits must come before
    // the cast, because casting a double that does not fit in int32_t is undefined.
    const auto plain = [](double component) {
        const double scaled = component * 255.0;
        double above = scaled > 0.0 ? scaled : 0.0;
        double below = scaled < 0.0 ? scaled : 0.0;
        above = above < hsvOperandLimit ? above : hsvOperandLimit;
        below = below > -hsvOperandLimit ? below : -hsvOperandLimit;
        return static_cast<int32_t>(above + below);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The component at which scaling by 255 just reaches the limit.
    const double edge = hsvOperandLimit / 255.0;
    std::vector<double> values = {nan,
                                  -nan,
                                  inf,
                                  -inf,
                                  0.0,
                                  -0.0,
                                  1e308,
                                  -1e308,
                                  edge,
                                  -edge,
                                  std::numeric_limits<double>::denorm_min()};
    // Adds the neighbouring double on each side of the limit. Doubling the limit gives a target
    // further from zero for either sign.
    for (const double limit : {edge, -edge, 1.0, -1.0})
        values.insert(values.end(), {std::nextafter(limit, 0.0), std::nextafter(limit, 2 * limit)});
    // Runs from -150 to 150 in steps of 1/2000, past the limit on both sides; the tiny extra term
    // moves the values off the exact multiples.
    for (int k = -300000; k <= 300000; ++k)
        values.push_back(k / 2000.0 + k * 1e-9);
    for (const double value : values)
        ASSERT_EQ(operandToInt(value), plain(value)) << value;
}

// The largest conversion of three components, taken in two lanes, is the
// largest of the three conversions: specials, ties, and both signs.
TEST(OperandConversion, LargestOfThreeAsTheThreeConversions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN converts to 0, so beside two negative components it is the largest: (NaN, -1, -1) must
    // give 0. The value 128.4 scales to 32742, just under the limit of 32767.
    std::vector<double> values = {nan, inf, -inf, 0.0, -0.0, 1.0, -1.0, 1e308, -1e308, 0.5, 128.4};
    std::mt19937 random(1226);
    std::uniform_real_distribution<double> any(-1.5, 1.5);
    // With the 11 values above this makes 51, and so 132651 triples. The fixed seed repeats the
    // same ones from run to run.
    for (int k = 0; k < 40; ++k)
        values.push_back(any(random));
    for (const double r : values)
        for (const double g : values)
            for (const double b : values) {
                const double colour[3] = {r, g, b};
                const int32_t expected =
                    std::max({operandToInt(r), operandToInt(g), operandToInt(b)});
                ASSERT_EQ(largestOperand(colour), expected) << r << " " << g << " " << b;
            }
}

// Kept as a division because the tests compare its results exactly; multiplying by 1 / 255.0 can
// round differently.
double step(int units) { return units / 255.0; }

TEST(CompositeColors, GreyOperandsUnderHsvModes) {
    const double base[3] = {0.5, 0.5, 0.5}; // 127.5 steps, truncated to 127
    const double grey[3] = {0.9, 0.9, 0.9}; // 229.5 steps, truncated to 229
    // Relies on the HSV modes having consecutive numbers from modeHue to modeLuminosity.
    for (int mode = modeHue; mode <= modeLuminosity; ++mode) {
        SCOPED_TRACE(mode);
        double top[3] = {grey[0], grey[1], grey[2]};
        compositeColors(mode, base, top);
        // Both operands are grey, with saturation 0, so exchanging hue or saturation changes
        // nothing. What shows is the value: the top's under modeLuminosity, the base's under the
        // others.
        const double expected = mode == modeLuminosity ? step(229) : step(127);
        for (double component : top)
            EXPECT_EQ(component, expected);
    }
}

TEST(CompositeColors, HsvModesTakeTheNamedComponentsOfTheTop) {
    const double base[3] = {step(200), step(100), step(50)}; // HSV (14, 191, 200)
    const double blue[3] = {step(0), step(64), step(128)};   // HSV (170, 255, 128)
    struct Row {
        int mode;
        Triple hsv; // what goes back to RGB
    };
    // Modes 13 and 255 take nothing from the top, yet the base still passes through HSV: (14, 191,
    // 200) comes back as (200, 99, 50), not as the (200, 100, 50) it started from.
    static const Row rows[] = {{modeHue, {170, 191, 200}},   {modeSaturation, {14, 255, 200}},
                               {modeColor, {170, 255, 200}}, {modeLuminosity, {14, 191, 128}},
                               {13, {14, 191, 200}},         {255, {14, 191, 200}}};
    // Blue is the largest and red lies half a spread below green, so the hue is 3.5 sixths of a
    // turn: 3.5 * 42.5 = 148.75, cut to 148.
    ASSERT_EQ(toHsv({0, 64, 128}), (Triple{148, 255, 128}));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mode);
        double top[3] = {blue[0], blue[1], blue[2]};
        compositeColors(row.mode, base, top);
        Triple hsv = row.hsv;
        // The two modes that take the top's hue expect the 148 asserted above in place of the
        // row's hue.
        if (row.mode == modeHue || row.mode == modeColor) hsv.a = 148;
        const Triple rgb = toRgb(hsv);
        EXPECT_EQ(top[0], step(rgb.a));
        EXPECT_EQ(top[1], step(rgb.b));
        EXPECT_EQ(top[2], step(rgb.c));
    }
}

// Real operands far outside 0..1, infinities and NaN never make an integer
// conversion overflow; values up to about 128 are still converted as they stand.
TEST(CompositeColors, OutOfRangeOperandsUnderHsvModes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    static const double values[] = {-inf, -1e300, -200.0, -1.0, 0.0, 0.5, 1.5, 128.0, 1e300, inf};
    for (int mode = modeHue; mode <= 13; ++mode)
        for (double b : values)
            for (double t : values) {
                // Puts a swept value, an ordinary one and a NaN into one colour, while the top
                // pairs its swept value with the negated one, so both signs and the specials meet
                // in one conversion.
                const double base[3] = {b, 0.25, nan};
                double top[3] = {t, nan, -t};
                compositeColors(mode, base, top);
                for (double component : top)
                    ASSERT_TRUE(std::isfinite(component));
            }
    const double base[3] = {1.5, 1.5, 1.5};
    double top[3] = {0.0, 0.0, 0.0};
    // 1.5 * 255 = 382.5 is cut to 382 and not held to 255: a value above 1 survives these modes.
    compositeColors(modeHue, base, top);
    EXPECT_EQ(top[0], step(382));
    const double huge[3] = {1e9, 1e9, 1e9};
    // 1e9 scales far past the limit and is held at 32767. top still has the previous result, which
    // does not matter: modeHue takes the top's hue alone, and the base has no saturation to show
    // it.
    compositeColors(modeHue, huge, top);
    EXPECT_EQ(top[0], step(32767));
}

// The grey shortcut gives what the full composite gives on grey operands.
TEST(CompositeColors, GreyShortcutMatchesTheFullComposite) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    static const double values[] = {-inf, -1e300, -129.0, -1.0,  -0.001, 0.0,   0.2, 0.5,
                                    0.9,  1.0,    1.5,    128.0, 129.0,  1e300, inf, nan};
    // Goes past the named modes on both sides, so the fallback for unknown numbers is compared
    // too.
    for (int mode = -1; mode <= 16; ++mode)
        for (double b : values)
            for (double t : values) {
                const double base[3] = {b, b, b};
                double top[3] = {t, t, t};
                compositeColors(mode, base, top);
                const double grey = compositeGrey(mode, b, t);
                // NaN is unequal to itself, so it needs a check of its own.
                if (std::isnan(top[0]))
                    ASSERT_TRUE(std::isnan(grey)) << mode << " " << b << " " << t;
                else
                    ASSERT_EQ(grey, top[0]) << mode << " " << b << " " << t;
            }
}

// The per-sample conversions are the general ones without branches: every
// 24-bit colour, every hue, saturation and value of the 0..255 scale, and a
// seeded sample of the whole operand range with its edges.
TEST(OperandConversion, EveryByteColourAsTheGeneralConversion) {
    // All 16777216 colours. FAIL returns from the test, so the first mismatch is the one reported.
    for (int32_t r = 0; r < 256; ++r)
        for (int32_t g = 0; g < 256; ++g)
            for (int32_t b = 0; b < 256; ++b) {
                // Converted in place, so the expected value is taken from the untouched loop
                // counters.
                int32_t h = r, s = g, v = b;
                operandToHsv(h, s, v);
                const Triple expected = toHsv({r, g, b});
                if (Triple{h, s, v} != expected)
                    FAIL() << "(" << r << ", " << g << ", " << b << ")";
            }
}

TEST(OperandConversion, EveryByteHsvAsTheGeneralConversion) {
    // Includes hue 255, the full turn that must give the same as hue 0.
    for (int32_t h = 0; h < 256; ++h)
        for (int32_t s = 0; s < 256; ++s)
            for (int32_t v = 0; v < 256; ++v) {
                // Named for what they hold after the call; going in they are hue, saturation and
                // value.
                int32_t r = h, g = s, b = v;
                operandFromHsv(r, g, b);
                const Triple expected = toRgb({h, s, v});
                if (Triple{r, g, b} != expected)
                    FAIL() << "(" << h << ", " << s << ", " << v << ")";
            }
}

TEST(OperandConversion, TheWholeOperandRangeAsTheGeneralConversion) {
    const int32_t limit = static_cast<int32_t>(hsvOperandLimit);
    // Twelve edges in three positions make 1728 triples, covering both ends of the range, the byte
    // scale's ends and the sign change.
    const int32_t edges[] = {-limit, -limit + 1, -256, -255, -1,        0,
                             1,      254,        255,  256,  limit - 1, limit};
    std::vector<Triple> cases;
    for (int32_t a : edges)
        for (int32_t b : edges)
            for (int32_t c : edges)
                cases.push_back({a, b, c});
    std::mt19937 random(20261226);
    std::uniform_int_distribution<int32_t> any(-limit, limit), near(-300, 300);
    // Odd rounds draw from -300 to 300, since a component drawn from the whole range falls there
    // less than once in a hundred times.
    for (int k = 0; k < 4000000; ++k) {
        auto &pick = k % 2 == 0 ? any : near;
        // Braces fix the order of the three draws from left to right, so the seed gives the same
        // triples whatever the compiler.
        cases.push_back({pick(random), pick(random), pick(random)});
    }
    for (const Triple &rgb : cases) {
        Triple hsv = rgb;
        operandToHsv(hsv.a, hsv.b, hsv.c);
        ASSERT_EQ(hsv, toHsv(rgb)) << "(" << rgb.a << ", " << rgb.b << ", " << rgb.c << ")";
        // Back with each mode's mix of the two sides: a hue of 0..255 with
        // a saturation and a value of the operands' range.
        for (const Triple mixed :
             {hsv, Triple{rgb.a & 255, hsv.b, hsv.c}, Triple{hsv.a, rgb.b & 255, hsv.c},
              Triple{hsv.a, hsv.b, rgb.c & 255}}) {
            // A copy, because the conversion is in place and mixed is still needed for the
            // expected colour and the message.
            Triple back = mixed;
            operandFromHsv(back.a, back.b, back.c);
            ASSERT_EQ(back, toRgb(mixed))
                << "(" << mixed.a << ", " << mixed.b << ", " << mixed.c << ")";
        }
    }
}

} // namespace
} // namespace tintaro
