// evaluate end to end: instances of the real tintaro.p, prepared by its
// init, flags and frameUpdate, shading records of the test's own, and the
// reference shading (tests/render/reference_shade.h) where results are
// compared bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "module/instance.h"
#include "render/frame_plan.h"
#include "tests/render/reference_shade.h"
#include "tests/rules/spectrum_points.h"
#include "tests/support/envelopes.h"
#include "tests/support/test_server.h"

namespace tintaro::test {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

double unit(int byte) { return byte / 255.0; }

ShadingRecord sample(double r, double g, double b, double scalar = 0.5, double cosine = 1.0) {
    return {{r, g, b}, scalar, scalar, scalar, scalar, scalar, cosine};
}

// The default colour table: entry x is (x, 0, 255 - x), blue rising to red.
void expectDefaultEntry(const ShadingRecord &record, int x) {
    EXPECT_DOUBLE_EQ(record.color[0], unit(x));
    EXPECT_DOUBLE_EQ(record.color[1], 0.0);
    EXPECT_DOUBLE_EQ(record.color[2], unit(255 - x));
}

bool sameRecord(const ShadingRecord &a, const ShadingRecord &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One instance made by the module, edited directly, prepared by the module:
// an edit after prepare takes effect at the next update, as a host's edit
// between frames does.
class Shader {
  public:
    ShaderInstance &self() { return *static_cast<ShaderInstance *>(instance_.get()); }
    MorphKey &key0() { return *self().settings.morphKeys[0]; }

    // The spectrum's table becomes the constant grey level.
    void setConstant(int s, uint8_t level) {
        for (int j = 0; j < pointCount; ++j)
            key0().active[s][j] = 0;
        setPoint(key0(), s, 0, {50, {level, level, level}, 1});
    }
    // The spectrum's table becomes entry x = x.
    void setRamp(int s) {
        for (int j = 0; j < pointCount; ++j)
            key0().active[s][j] = 0;
        setPoint(key0(), s, 0, {100, {255, 255, 255}, 1});
        setPoint(key0(), s, 1, {0, {0, 0, 0}, 1});
    }
    // init, flags and frameUpdate, as the host calls them before a frame.
    void prepare() {
        ops().init(instance_.get());
        ops().flags(instance_.get());
        ops().frameUpdate(instance_.get(), 0, 0.0);
    }
    // The host's next frame.
    void update() { ops().frameUpdate(instance_.get(), 0, 0.0); }
    void evaluate(ShadingRecord &record) { ops().evaluate(instance_.get(), &record); }
    // evaluate against the reference on in, bit for bit.
    ::testing::AssertionResult asReference(const ShadingRecord &in) {
        return shadesAsReference(ops().evaluate, instance_.get(), in);
    }

  private:
    Instance instance_;
};

TEST(Evaluate, FullOpacityGivesTheTableValue) {
    Shader shader;
    shader.prepare();
    for (double cosine : {1.0, 0.3, 0.0}) {
        SCOPED_TRACE(cosine);
        // ((0.5 + 0.25 + 1.0) / 3) * 255 = 148.75: entry 148.
        ShadingRecord record = sample(0.5, 0.25, 1.0, 0.7, cosine);
        shader.evaluate(record);
        expectDefaultEntry(record, 148);
        EXPECT_EQ(record.luminosity, 0.7); // channels not in use keep their values
        EXPECT_EQ(record.transparency, 0.7);
        EXPECT_EQ(record.facingCosine, cosine);
    }
}

// Surface values outside 0..1, infinities and NaN index the nearest end of
// the table; NaN counts as 0. Seen through the luminosity channel, whose
// own value stays finite, with a ramp table (entry x is x / 255).
TEST(Evaluate, SourceValuesAreClampedToTheTable) {
    struct Row {
        double r, g, b;
        int entry;
    };
    static const Row rows[] = {
        {0.5, 0.25, 1.0, 148}, {2, 2, 2, 255},     {1.5, 0.5, 1.0, 255},
        {-1, -1, -1, 0},       {nan, 0.5, 0.5, 0}, {inf, 0, 0, 255},
        {-inf, 1, 1, 0},       {inf, -inf, 0, 0},  {1e308, 1e308, 1e308, 255},
    };
    Shader shader;
    for (int j = 0; j < pointCount; ++j)
        shader.key0().active[0][j] = 0;
    shader.setRamp(1);
    shader.self().settings.sourceChannel[1] = channelColor;
    shader.prepare();
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << row.r << ", " << row.g << ", " << row.b);
        ShadingRecord record = sample(row.r, row.g, row.b);
        shader.evaluate(record);
        EXPECT_DOUBLE_EQ(record.luminosity, unit(row.entry));
    }
    shader.self().settings.sourceChannel[1] = channelSpecular;
    shader.update();
    static const double scalars[] = {0.5, 1.5, -0.1, nan, inf, -inf};
    static const int entries[] = {127, 255, 0, 0, 255, 0};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(scalars[k]);
        ShadingRecord record = sample(0.1, 0.1, 0.1, 0.5);
        record.specular = scalars[k];
        shader.evaluate(record);
        EXPECT_DOUBLE_EQ(record.luminosity, unit(entries[k]));
    }
}

struct OpacityCase {
    const char *name;
    double cosine, threshold;
    int32_t edgeOpacity, textureOpacity, invert;
    uint8_t alpha;
    double opacity;
};

const OpacityCase opacityCases[] = {
    {"half way to the threshold, no edge opacity", 0.25, 0.5, 0, 100, 0, 255, 0.5},
    {"the same inverted", 0.25, 0.5, 0, 100, 1, 255, 0.5},
    {"above the threshold", 0.6, 0.5, 0, 100, 0, 255, 1.0},
    {"above the threshold, inverted", 0.6, 0.5, 0, 100, 1, 255, 0.0},
    {"at the silhouette", 0.0, 0.5, 40, 100, 0, 255, 0.4},
    {"inverted with some edge opacity", 0.25, 0.5, 40, 100, 1, 255, 0.7},
    {"texture opacity scales", 0.25, 0.5, 0, 50, 0, 255, 0.25},
    {"texture opacity 0", 1.0, 1.0, 100, 0, 0, 255, 0.0},
    {"alpha scales", 1.0, 1.0, 100, 100, 0, 51, 0.2},
    {"alpha 0", 1.0, 1.0, 100, 100, 0, 0, 0.0},
    {"threshold 0 with a facing surface", 0.3, 0.0, 0, 100, 0, 255, 1.0},
    {"threshold 0 at cosine 0 counts as facing", 0.0, 0.0, 0, 100, 0, 255, 1.0},
    {"the same inverted", 0.0, 0.0, 0, 100, 1, 255, 0.0},
    {"threshold 0 behind the silhouette", -0.2, 0.0, 40, 100, 0, 255, 0.4},
    {"NaN cosine counts as facing", nan, 0.5, 0, 100, 0, 255, 1.0},
    {"NaN threshold counts as facing", 0.1, nan, 0, 100, 0, 255, 1.0},
    {"no lower bound", -0.5, 0.5, 50, 100, 0, 255, 0.0},
};

TEST(Evaluate, OpacityFromAlphaTextureOpacityAndEdge) {
    for (const OpacityCase &row : opacityCases) {
        SCOPED_TRACE(row.name);
        Shader shader;
        shader.self().settings.edgeThreshold[0] = row.threshold;
        shader.self().settings.edgeOpacity[0] = row.edgeOpacity;
        shader.self().settings.textureOpacity[0] = row.textureOpacity;
        shader.self().settings.edgeInvert[0] = row.invert;
        shader.setConstant(6, row.alpha);
        shader.prepare();
        const ShadingRecord before = sample(0.5, 0.25, 1.0, 0.5, row.cosine);
        ShadingRecord record = before;
        shader.evaluate(record);
        if (row.opacity == 0) {
            EXPECT_TRUE(sameRecord(record, before));
            continue;
        }
        static const double top[3] = {unit(148), 0.0, unit(107)};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(record.color[k], before.color[k] + (top[k] - before.color[k]) * row.opacity,
                        1e-15)
                << k;
    }
}

TEST(Evaluate, OpacityFollowsAnEnvelope) {
    Shader shader;
    ScopedEnvelope half({{0.0, 50.0}});
    shader.self().settings.envelopes[envelopeSlotIndex(groupTextureOpacity, 0)].envelope =
        half.release(); // the instance owns it now
    shader.prepare();
    ShadingRecord record = sample(0.5, 0.25, 1.0);
    shader.evaluate(record);
    EXPECT_DOUBLE_EQ(record.color[0], 0.5 + (unit(148) - 0.5) * 0.5);
}

// Every channel writes back to its own field of the record.
TEST(Evaluate, EachChannelWritesItsOwnValue) {
    Shader shader;
    for (int i = 1; i < channelCount; ++i)
        shader.setConstant(i, uint8_t(40 * i));
    shader.prepare();
    ShadingRecord record = sample(0.5, 0.25, 1.0, 0.9, 0.5);
    shader.evaluate(record);
    expectDefaultEntry(record, 148);
    EXPECT_DOUBLE_EQ(record.luminosity, unit(40));
    EXPECT_DOUBLE_EQ(record.diffuse, unit(80));
    EXPECT_DOUBLE_EQ(record.specular, unit(120));
    EXPECT_DOUBLE_EQ(record.reflectivity, unit(160));
    EXPECT_DOUBLE_EQ(record.transparency, unit(200));
    EXPECT_EQ(record.facingCosine, 0.5);
}

TEST(Evaluate, ChannelNotInUseIsUntouched) {
    Shader shader;
    shader.setConstant(2, 10);
    shader.prepare();
    shader.self().render.channelInUse[2] = 0; // its tables would set diffuse to 10 / 255
    shader.update();
    ShadingRecord record = sample(0.5, 0.25, 1.0, 0.8);
    shader.evaluate(record);
    EXPECT_EQ(record.diffuse, 0.8);
    EXPECT_EQ(record.luminosity, 0.8);
    expectDefaultEntry(record, 148);
}

// Every channel looks up with the values the record held on entry.
TEST(Evaluate, SourceValuesAreFixedBeforeAnyChannelChangesTheRecord) {
    Shader shader;
    shader.setRamp(1);
    shader.self().settings.sourceChannel[1] = channelColor;
    shader.self().settings.sourceChannel[0] = channelLuminosity;
    shader.prepare();
    ShadingRecord record = sample(0.5, 0.25, 1.0, 0.4);
    shader.evaluate(record);
    expectDefaultEntry(record, 102);                // 0.4 * 255
    EXPECT_DOUBLE_EQ(record.luminosity, unit(148)); // not the new colour's average
}

// Scalar channels under the HSV modes: Hue, Saturation and Color keep the
// value but for truncation to 1/255; Luminosity takes the table's like Normal.
TEST(Evaluate, ScalarChannelsUnderHsvModes) {
    Shader shader;
    shader.setConstant(3, 200);
    shader.prepare();
    for (int mode = modeHue; mode <= modeLuminosity; ++mode) {
        SCOPED_TRACE(mode);
        shader.self().settings.compositeMode[3] = uint8_t(mode);
        shader.update();
        ShadingRecord record = sample(0.5, 0.25, 1.0, 0.5);
        shader.evaluate(record);
        EXPECT_DOUBLE_EQ(record.specular, mode == modeLuminosity ? unit(200) : unit(127));
    }
}

// Every mode on every channel, with surface values far out of range: the
// results stay numbers wherever the inputs were.
TEST(Evaluate, EveryModeOnEveryChannelWithWildValues) {
    Shader shader;
    for (int i = 1; i < channelCount; ++i)
        shader.setRamp(i);
    for (int s = 6; s < spectrumCount; ++s)
        shader.setConstant(s, 128);
    shader.prepare();
    static const double values[] = {-inf, -3.0, 0.0, 0.5, 1.0, 7.0, 1e12, inf};
    for (int mode = 0; mode < 16; ++mode)
        for (double v : values) {
            for (int i = 0; i < channelCount; ++i)
                shader.self().settings.compositeMode[i] = uint8_t(mode);
            shader.update();
            ShadingRecord record = sample(v, 0.5, -v, v, 0.5);
            shader.evaluate(record);
            if (!std::isfinite(v)) continue;
            const double *values = &record.color[0];
            for (int k = 0; k < 8; ++k)
                ASSERT_TRUE(std::isfinite(values[k])) << mode << " " << v;
        }
}

// An infinite surface value, or a huge one that a mode takes to inf - inf,
// fades into no value at all; the sample then keeps its own value. On the
// planned paths (straight for Normal at full texture opacity, by mode
// otherwise) and in the reference.
TEST(Evaluate, ValueKeptWhereTheFadeHasNone) {
    struct Row {
        double value;
        uint8_t mode;
        bool kept; // false: a finite result other than the value
    };
    static const Row rows[] = {
        {inf, modeNormal, true},      {-inf, modeNormal, true},
        {inf, modeMultiply, true},    {-inf, modeScreen, true},
        {inf, modeOverlay, true},     {-inf, modeDifference, true},
        {inf, modeAddition, true},    {-inf, modeSubtract, true},
        {inf, modeDarken, true},      {-inf, modeLighten, true},
        {inf, modeHue, true},         {-inf, modeColor, true},
        {inf, modeLuminosity, true},  {1e308, modeOverlay, true},
        {-1e308, modeOverlay, true},  {1e308, modeNormal, false},
        {-1e308, modeNormal, false},  {1e308, modeScreen, false},
        {1e308, modeMultiply, false}, {-1e308, modeSubtract, false},
        {1e308, modeColor, false},    {-1e308, modeSaturation, false},
    };
    struct Fade {
        const char *name;
        int32_t textureOpacity, edgeOpacity;
    };
    // At cosine 0.4 and threshold 0.8: o = 1, 0.75 and 0.5.
    static const Fade fades[] = {{"full", 100, 100}, {"edge", 100, 50}, {"texture", 50, 100}};
    for (const Row &row : rows)
        for (const Fade &fade : fades)
            for (bool planned : {true, false}) {
                SCOPED_TRACE(::testing::Message()
                             << row.value << " in mode " << int(row.mode) << ", " << fade.name
                             << ", " << (planned ? "planned" : "reference"));
                Shader shader;
                for (int s = 0; s < spectrumCount; ++s)
                    shader.setConstant(s, s < channelCount ? 128 : 255);
                for (int i = 0; i < channelCount; ++i) {
                    shader.self().settings.compositeMode[i] = row.mode;
                    shader.self().settings.textureOpacity[i] = fade.textureOpacity;
                    shader.self().settings.edgeOpacity[i] = fade.edgeOpacity;
                    shader.self().settings.edgeThreshold[i] = 0.8;
                }
                shader.prepare();
                const ShadingRecord before =
                    sample(row.value, row.value, row.value, row.value, 0.4);
                ShadingRecord record = before;
                if (planned)
                    shader.evaluate(record);
                else
                    referenceShade(shader.self().settings, shader.self().render, record);
                const double *in = &before.color[0], *out = &record.color[0];
                for (int k = 0; k < 8; ++k) {
                    if (row.kept)
                        EXPECT_EQ(out[k], in[k]) << "field " << k;
                    else
                        EXPECT_TRUE(std::isfinite(out[k]) && out[k] != in[k]) << "field " << k;
                }
            }
}

// Settings of a damaged scene (edge opacity far past 100 either way, a
// tiny threshold) take the opacity to +-inf behind the silhouette; over a
// value equal to the composite's that is 0 * inf, and the value stays. In
// Normal over the table's level and in Lighten over 1 (Lighten of 1 over
// the table's level is 1); planned and in the reference.
TEST(Evaluate, ValueKeptUnderAnInfiniteOpacity) {
    for (int32_t edgeOpacity : {INT32_MIN, INT32_MAX})
        for (const uint8_t mode : {modeNormal, modeLighten})
            for (bool planned : {true, false}) {
                SCOPED_TRACE(::testing::Message() << edgeOpacity << ", mode " << int(mode)
                                                  << (planned ? ", planned" : ", reference"));
                Shader shader;
                shader.setConstant(channelDiffuse, 128);
                shader.self().settings.edgeOpacity[channelDiffuse] = edgeOpacity;
                shader.self().settings.edgeThreshold[channelDiffuse] = 1e-301;
                shader.self().settings.compositeMode[channelDiffuse] = mode;
                shader.prepare();
                const double value = mode == modeNormal ? unit(128) : 1.0;
                ShadingRecord record = sample(0.5, 0.25, 1.0, value, -1.0);
                if (planned)
                    shader.evaluate(record);
                else
                    referenceShade(shader.self().settings, shader.self().render, record);
                EXPECT_EQ(record.diffuse, value);
            }
}

// The plan's paths (by mode, one shared edge term, all six channels at full
// opacity or not, own or borrowed source values, a slave's) give what the
// reference gives, bit for bit.
TEST(Evaluate, PlannedPathsGiveTheReferenceResult) {
    enum Variation { plain, mixedModes, borrowedSources, slave };
    struct Setup {
        const char *name;
        int32_t textureOpacity, edgeOpacity, otherEdgeOpacity;
        bool allInUse;
        Variation variation;
    };
    static const Setup setups[] = {
        {"defaults", 100, 100, 100, true, plain},
        {"edge", 100, 50, 50, true, plain},
        {"edge, five in use", 100, 50, 50, false, plain},
        {"edge opacities differ", 100, 50, 30, true, plain},
        {"texture opacity", 60, 50, 50, true, plain},
        {"texture opacity, no edge", 60, 100, 100, true, plain},
        // Each channel in its own mode: every case of every channel's switch.
        {"mixed modes", 100, 100, 100, true, mixedModes},
        {"mixed modes, edge", 100, 50, 50, true, mixedModes},
        {"mixed modes, five in use", 100, 100, 100, false, mixedModes},
        {"borrowed sources", 100, 100, 100, true, borrowedSources},
        {"borrowed sources, edge", 100, 50, 50, true, borrowedSources},
        {"slave", 100, 100, 100, true, slave},
        {"slave, edge", 100, 50, 30, true, slave},
    };
    static const double values[] = {0.0, -0.0, 0.2, 0.5, 0.93, 1.0, 1.7, -0.4, inf, -1e308, nan};
    for (const Setup &setup : setups)
        for (int mode = 0; mode < compositeModeCount; ++mode) {
            SCOPED_TRACE(::testing::Message() << setup.name << ", mode " << mode);
            Shader shader;
            for (int s = 1; s < channelCount; ++s)
                shader.setRamp(s);
            for (int s = channelCount; s < spectrumCount; ++s)
                shader.setConstant(s, uint8_t(150 + 15 * (s - channelCount)));
            for (int i = 0; i < channelCount; ++i) {
                const bool mixed = setup.variation == mixedModes;
                // Past the last mode too: a damaged mode above 12.
                shader.self().settings.compositeMode[i] =
                    uint8_t(mixed ? (mode + 5 * i) % (compositeModeCount + 1) : mode);
                if (setup.variation == borrowedSources)
                    shader.self().settings.sourceChannel[i] = uint8_t((i + 2) % channelCount);
                shader.self().settings.textureOpacity[i] = setup.textureOpacity;
                shader.self().settings.edgeOpacity[i] =
                    i == 3 ? setup.otherEdgeOpacity : setup.edgeOpacity;
                shader.self().settings.edgeThreshold[i] = 0.8;
            }
            if (setup.variation == slave) shader.self().settings.linkRole = roleSlave;
            shader.prepare();
            if (!setup.allInUse) {
                shader.self().render.channelInUse[4] = 0;
                ops().frameUpdate(&shader.self(), 0, 0.0);
            }
            SharedSourceBlock *block = shader.self().render.sharedBlock;
            ASSERT_NE(block, nullptr);
            for (int n = 0; n < 64; ++n) {
                SharedSourceBlock left; // what some master left, clamped or not
                for (int i = 0; i < channelCount; ++i)
                    left.values[i] = (n * 53 + i * 97) % 300 - 20;
                const double v = values[n % std::size(values)];
                const double w = values[(n * 7 + 3) % std::size(values)];
                const double cosine = (n % 9) / 8.0 - 0.1;
                const ShadingRecord in = {{v, w, (n % 5) / 4.0}, w, v, 0.3, w, v, cosine};
                *block = left;
                ASSERT_TRUE(shader.asReference(in)) << "sample " << n;
            }
        }
}

// Any choice of sources, a damaged one falling back to the channel itself,
// on the straight paths of Normal as on those of the other modes: bit for bit
// as the reference, with the edge term absent, shared, kept per channel or
// thresholded per channel, with all six channels in use or some. Every
// table is a ramp of its own, so that a channel reading another source than
// the settings name shows.
TEST(Evaluate, AnySourceAssignmentGivesTheReferenceResult) {
    struct Assignment {
        const char *name;
        uint8_t from[channelCount];
    };
    static const Assignment assignments[] = {
        {"own", {0, 1, 2, 3, 4, 5}},
        {"rotated by one", {1, 2, 3, 4, 5, 0}},
        {"rotated by five", {5, 0, 1, 2, 3, 4}},
        {"all the colour's", {0, 0, 0, 0, 0, 0}},
        {"all transparency's", {5, 5, 5, 5, 5, 5}},
        {"pairs swapped", {1, 0, 3, 2, 5, 4}},
        {"duplicates", {2, 2, 4, 4, 1, 1}},
        {"damaged ones fall back", {6, 1, 255, 3, 7, 0}},
    };
    enum Edge { noEdge, sharedEdge, keptPerChannel, thresholdPerChannel };
    struct InUse {
        const char *name;
        uint8_t mask;
    };
    static const InUse uses[] = {
        {"all six", 0x3f}, {"all but diffuse", 0x3b}, {"colour and luminosity", 0x03}};
    for (const Assignment &assignment : assignments)
        for (int mode = 0; mode < compositeModeCount; ++mode)
            for (Edge edge : {noEdge, sharedEdge, keptPerChannel, thresholdPerChannel})
                for (const InUse &use : uses) {
                    SCOPED_TRACE(::testing::Message() << assignment.name << ", mode " << mode
                                                      << ", edge " << edge << ", " << use.name);
                    Shader shader;
                    MorphKey &key = shader.key0();
                    for (int s = 0; s < spectrumCount; ++s) {
                        for (int j = 0; j < pointCount; ++j)
                            key.active[s][j] = 0;
                        const uint8_t high = uint8_t(250 - 9 * s), low = uint8_t(5 + 11 * s);
                        setPoint(key, s, 0, {100, {high, low, uint8_t(high / 2)}, 1});
                        setPoint(key, s, 1, {45, {90, uint8_t(60 + 7 * s), 240}, 1});
                        setPoint(key, s, 2, {0, {low, high, 30}, 1});
                    }
                    SavedFields &settings = shader.self().settings;
                    for (int i = 0; i < channelCount; ++i) {
                        settings.sourceChannel[i] = assignment.from[i];
                        settings.compositeMode[i] = uint8_t(mode);
                        settings.edgeOpacity[i] = edge == noEdge           ? 100
                                                  : edge == keptPerChannel ? 20 + 12 * i
                                                                           : 50;
                        settings.edgeThreshold[i] =
                            edge == thresholdPerChannel ? 0.5 + 0.1 * i : 0.8;
                    }
                    shader.prepare();
                    for (int i = 0; i < channelCount; ++i)
                        shader.self().render.channelInUse[i] = (use.mask >> i) & 1;
                    shader.update();
                    // Normal with at most one threshold takes a straight path, whatever the
                    // sources.
                    if (mode == modeNormal && edge != thresholdPerChannel) {
                        EXPECT_NE(shader.self().render.plan.path & pathStraight, 0);
                    }
                    ASSERT_TRUE(everySampleAsReference(ops().evaluate, &shader.self()));
                }
}

// Under the HSV modes a scalar channel's base comes from its own source
// value where no clamp acted: every byte step and its neighbours, on a
// surface in one mode (the fixed-mode paths) and on one in mixed modes.
TEST(Evaluate, HsvScalarBaseAtEveryStep) {
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "mixed modes" : "one mode");
        Shader shader;
        for (int s = 1; s < channelCount; ++s) // every scalar channel in use
            shader.setRamp(s);
        for (int s = channelCount; s < spectrumCount; ++s) // opaque enough to show the top
            shader.setConstant(s, 200);
        for (int i = 0; i < channelCount; ++i)
            shader.self().settings.compositeMode[i] =
                uint8_t(mixed && i % 2 == 0 ? modeMultiply : modeHue);
        shader.prepare();
        for (int b = -1; b <= 256; ++b)
            for (const double value :
                 {std::nextafter(b / 255.0, -2.0), b / 255.0, std::nextafter(b / 255.0, 2.0)}) {
                ASSERT_TRUE(shader.asReference(sample(0.3, 0.6, 0.9, value))) << value;
            }
    }
}

// The colour channel's converted colours are kept per mode: colours met
// again, and again after the mode changed between frames, give what the
// reference gives.
TEST(Evaluate, KeptHsvColoursFollowTheMode) {
    Shader shader;
    shader.setRamp(0);
    setPoint(shader.key0(), 0, 0, {100, {255, 40, 0}, 1});
    setPoint(shader.key0(), 0, 1, {0, {0, 90, 255}, 1});
    shader.prepare();
    const ShadingRecord samples[] = {
        {{0.9, 0.2, 0.4}, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0},
        {{0.1, 0.7, 0.3}, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0},
        {{0.5, 0.5, 0.5}, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0},
        {{1.2, -0.3, 0.4}, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0}, // beyond the bytes: not kept
    };
    for (int mode : {int(modeHue), int(modeLuminosity), int(modeSaturation), int(modeHue), 13,
                     int(modeLuminosity)}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        shader.self().settings.compositeMode[channelColor] = uint8_t(mode);
        ops().frameUpdate(&shader.self(), 0, 0.0);
        for (int round = 0; round < 3; ++round)
            for (const ShadingRecord &in : samples)
                ASSERT_TRUE(shader.asReference(in)) << "round " << round;
    }
}

TEST(Evaluate, MasterPublishesAndSlaveReadsTheSharedBlock) {
    Shader master, slave;
    slave.self().settings.linkRole = roleSlave;
    slave.setRamp(4);
    slave.self().settings.sourceChannel[4] = channelLuminosity;
    master.prepare();
    slave.prepare();
    ASSERT_NE(master.self().render.sharedBlock, nullptr);
    ASSERT_EQ(master.self().render.sharedBlock, slave.self().render.sharedBlock);
    SharedSourceBlock &block = *master.self().render.sharedBlock;

    ShadingRecord lit = sample(0.5, 0.25, 1.0, 0.2);
    master.evaluate(lit);
    static const int32_t published[channelCount] = {148, 51, 51, 51, 51, 51};
    EXPECT_EQ(0, std::memcmp(block.values, published, sizeof published));

    ShadingRecord dark = sample(0.0, 0.0, 0.0, 0.9);
    slave.evaluate(dark);
    expectDefaultEntry(dark, 148);
    EXPECT_DOUBLE_EQ(dark.reflectivity, unit(51));
    EXPECT_EQ(0, std::memcmp(block.values, published, sizeof published)); // the slave only reads

    // Whatever else wrote the block is clamped to the tables.
    const int32_t damaged[channelCount] = {-9, 300, 0, 0, 0, 0};
    std::memcpy(block.values, damaged, sizeof damaged);
    ShadingRecord again = sample(0.5, 0.5, 0.5, 0.5);
    slave.evaluate(again);
    expectDefaultEntry(again, 0);
    EXPECT_DOUBLE_EQ(again.reflectivity, unit(255));
}

TEST(Evaluate, WithoutSharedBlockEachUsesItsOwnValues) {
    for (uint8_t role : {roleMaster, roleSlave}) {
        SCOPED_TRACE(int(role));
        Shader shader;
        shader.self().settings.linkRole = role;
        shader.prepare();
        shader.self().render.sharedBlock = nullptr;
        ShadingRecord record = sample(0.5, 0.25, 1.0);
        shader.evaluate(record);
        expectDefaultEntry(record, 148);
    }
}

TEST(Evaluate, DisabledLeavesRecordAndBlock) {
    Shader shader;
    shader.prepare();
    shader.self().settings.disabled = 1;
    SharedSourceBlock &block = *shader.self().render.sharedBlock;
    static const int32_t sentinel[channelCount] = {1, 2, 3, 4, 5, 6};
    std::memcpy(block.values, sentinel, sizeof sentinel);
    const ShadingRecord before = sample(0.5, 0.25, 1.0);
    ShadingRecord record = before;
    shader.evaluate(record);
    EXPECT_TRUE(sameRecord(record, before));
    EXPECT_EQ(0, std::memcmp(block.values, sentinel, sizeof sentinel));

    shader.self().settings.disabled = 2; // only 1 switches the shader off
    shader.evaluate(record);
    expectDefaultEntry(record, 148);
}

} // namespace
} // namespace tintaro::test
