// Values of envelopes at and between keys, for each shape and behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "host/services/envelope_service.h"
#include "tests/support/envelopes.h"

namespace {

using tintaro::host::KeySpec;
using tintaro::test::ScopedEnvelope;
using tintaro::test::valueAt;

// Checks the value an envelope gives at chosen times, first between its keys and then outside
// them. Tables pair keys or end behaviours with expected samples, and parameterised tests build a
// fresh envelope for each row and evaluate it through valueAt. Separate tests cover envelopes with
// no key, one key or a thousand keys, and times that are not finite. In these tables a span takes
// its shape from the key at its end, which is why many rows vary only that key.
constexpr int32_t tcb = envelopeShapeTcb;
constexpr int32_t linear = envelopeShapeLinear;
constexpr int32_t stepped = envelopeShapeStepped;

// Takes the shape third, since nearly each row needs it, and puts it back in KeySpec's order,
// where it follows tension and continuity. Tension and continuity are fractions, with 1 as full
// strength; bias is a whole number, with 100 as full strength.
KeySpec key(double time, double value, int32_t shape, double tension = 0, double continuity = 0,
            int32_t bias = 0) {
    return KeySpec{time, value, tension, continuity, shape, bias};
}

struct Sample {
    double time, value;
};

// One row of the curve table. For example, with keys 0, 10, 30 at times 0, 1, 3 and tension 1 on
// the middle one, the first span leaves with slope 10 and arrives with slope 0, so time 0.5 gives
// 10 * 1/2 + 10 * 1/8 = 6.25.
struct CurveCase {
    const char *name;
    std::vector<KeySpec> keys;
    std::vector<Sample> samples;
};

// Expected values follow from the Hermite basis: at u = 1/2 the basis
// weights are 1/2, 1/8, 1/2, -1/8; at u = 1/4 they are 27/32, 9/64, 5/32, -3/64.
const std::vector<CurveCase> curveCases = {
    {"linear span", {key(0, 0, linear), key(2, 10, linear)}, {{0, 0}, {0.5, 2.5}, {1, 5}, {2, 10}}},
    {"stepped span holds until the next key",
     {key(0, 0, stepped), key(2, 10, stepped)},
     {{0, 0}, {1, 0}, {1.999, 0}, {2, 10}}},
    {"shape of the end key governs a span",
     {key(0, 0, stepped), key(1, 10, linear), key(3, 4, stepped)},
     {{0.5, 5}, {1, 10}, {2, 10}, {2.99, 10}, {3, 4}}},
    {"tension 1 on both keys eases like smoothstep",
     {key(0, 0, tcb, 1), key(1, 10, tcb, 1)},
     {{0.25, 10 * 5.0 / 32}, {0.5, 5}, {0.75, 10 * 27.0 / 32}}},
    {"plain TCB over two keys is straight",
     {key(0, 0, tcb), key(2, 10, tcb)},
     {{0.5, 2.5}, {1, 5}, {1.5, 7.5}}},
    {"collinear TCB keys stay on their line at any spacing",
     {key(0, 0, tcb), key(1, 10, tcb), key(3, 30, tcb)},
     {{0.5, 5}, {2, 20}, {2.5, 25}}},
    {"tension 1 flattens the curve at its key",
     {key(0, 0, tcb), key(1, 10, tcb, 1), key(3, 30, tcb)},
     {{0.5, 6.25}, {1, 10}}},
    {"TCB passes through every key and is level at a symmetric peak",
     {key(0, 0, tcb), key(1, 10, tcb), key(2, 0, tcb)},
     {{0, 0}, {0.5, 6.25}, {1, 10}, {1.5, 6.25}, {2, 0}}},
    {"continuity -1 makes a corner of straight spans",
     {key(0, 0, tcb), key(1, 10, tcb, 0, -1), key(2, 0, tcb)},
     {{0.5, 5}, {1.5, 5}}},
    {"bias +100 carries the incoming slope past the key",
     {key(0, 0, tcb), key(1, 10, tcb, 0, 0, 100), key(2, 0, tcb)},
     {{1.5, 7.5}, {1.1, 10 * 0.972 + 10 * 0.081 + 10 * 0.009}}},
    {"bias -100 brings the outgoing slope before the key",
     {key(0, 0, tcb), key(1, 10, tcb, 0, 0, -100), key(2, 0, tcb)},
     {{0.5, 7.5}, {0.9, 10 * 0.009 + 10 * 0.972 + 10 * 0.081}}},
    {"unknown shapes interpolate linearly", {key(0, 0, linear), key(2, 10, 9)}, {{0.5, 2.5}}},
};

// GoogleTest finds this overload by argument lookup and prints the readable name instead of the
// raw bytes of the case.
void PrintTo(const CurveCase &c, std::ostream *out) { *out << c.name; }

class CurveValues : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveValues, AtAndBetweenKeys) {
    const CurveCase &c = GetParam();
    ScopedEnvelope envelope;
    // A refused key ends the test here, since samples of an incomplete curve would only add
    // misleading failures.
    for (const KeySpec &spec : c.keys)
        ASSERT_EQ(tintaro::test::testHost().envelopes.addKey(envelope.get(), spec), 0);
    for (const Sample &sample : c.samples)
        EXPECT_NEAR(valueAt(envelope.get(), sample.time), sample.value, 1e-9)
            << "at " << sample.time;
}

// Test names may not contain spaces or signs such as those in the row names, so the index is used;
// PrintTo still shows the text.
INSTANTIATE_TEST_SUITE_P(Shapes, CurveValues, ::testing::ValuesIn(curveCases),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

// One row of the behaviour table. With repeat, the period is the 2 units between the keys: time 21
// folds to 1 and gives 5, and time 4 folds to 0 and gives 0, not 10. With linear, the slope 5
// continues, so time 12 gives 10 + 10 * 5 = 60. A stepped end key makes that slope 0, and unknown
// behaviours hold the end value.
struct BehaviorCase {
    int32_t pre, post;
    int32_t endShape;
    std::vector<Sample> samples;
};

// Keys (0, 0) and (2, 10); the end key's shape decides the slope that linear continues.
const std::vector<BehaviorCase> behaviorCases = {
    {envelopeBehaviorConstant,
     envelopeBehaviorConstant,
     linear,
     {{-1, 0}, {-1e9, 0}, {5, 10}, {1e9, 10}}},
    {envelopeBehaviorRepeat,
     envelopeBehaviorRepeat,
     linear,
     {{-0.5, 7.5}, {-2, 0}, {3, 5}, {4, 0}, {4.5, 2.5}, {21, 5}}},
    {envelopeBehaviorLinear, envelopeBehaviorLinear, linear, {{-1, -5}, {3, 15}, {12, 60}}},
    {envelopeBehaviorLinear, envelopeBehaviorLinear, stepped, {{-1, 0}, {3, 10}}},
    {envelopeBehaviorLinear, envelopeBehaviorLinear, tcb, {{-2, -10}, {3, 15}}},
    {7, -1, linear, {{-1, 0}, {3, 10}}},
    {envelopeBehaviorRepeat, envelopeBehaviorLinear, linear, {{-0.5, 7.5}, {3, 15}}},
};

void PrintTo(const BehaviorCase &c, std::ostream *out) {
    *out << "pre " << c.pre << ", post " << c.post << ", end shape " << c.endShape;
}

class BehaviorValues : public ::testing::TestWithParam<BehaviorCase> {};

TEST_P(BehaviorValues, BeforeAndAfterTheKeys) {
    const BehaviorCase &c = GetParam();
    ScopedEnvelope envelope({key(0, 0, linear), key(2, 10, c.endShape)}, c.pre, c.post);
    for (const Sample &sample : c.samples)
        EXPECT_NEAR(valueAt(envelope.get(), sample.time), sample.value, 1e-9)
            << "at " << sample.time;
}

INSTANTIATE_TEST_SUITE_P(Behaviors, BehaviorValues, ::testing::ValuesIn(behaviorCases));

TEST(EnvelopeValue, WithoutKeysIsZeroAndOneKeyHoldsItsValue) {
    ScopedEnvelope empty({}, envelopeBehaviorLinear, envelopeBehaviorRepeat);
    // A single key has neither a slope nor a period, so linear and repeat must both fall back to
    // its value.
    ScopedEnvelope single({key(1, 7, tcb)}, envelopeBehaviorLinear, envelopeBehaviorRepeat);
    for (double time : {-5.0, 0.0, 1.0, 3.0}) {
        EXPECT_EQ(valueAt(empty.get(), time), 0.0);
        EXPECT_EQ(valueAt(single.get(), time), 7.0);
    }
}

TEST(EnvelopeValue, NonFiniteTimesGiveEndValues) {
    const double inf = std::numeric_limits<double>::infinity();
    ScopedEnvelope envelope({key(0, 1, linear), key(2, 3, linear)}, envelopeBehaviorRepeat,
                            envelopeBehaviorLinear);
    EXPECT_EQ(valueAt(envelope.get(), std::numeric_limits<double>::quiet_NaN()), 1.0);
    // Repeat cannot fold an infinite time and linear would run to infinity, so the nearer end
    // key's value is expected; NaN takes the first key's.
    EXPECT_EQ(valueAt(envelope.get(), -inf), 1.0);
    EXPECT_EQ(valueAt(envelope.get(), inf), 3.0);
}

TEST(EnvelopeValue, ManyKeysEvaluateTheirOwnSpan) {
    ScopedEnvelope envelope;
    for (int i = 999; i >= 0; --i)
        tintaro::test::testHost().envelopes.addKey(envelope.get(), key(i, i * 2.0, linear));
    for (double time : {0.0, 0.5, 123.25, 998.75, 999.0})
        EXPECT_NEAR(valueAt(envelope.get(), time), time * 2, 1e-9);
}

} // namespace
