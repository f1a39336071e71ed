/*
 * Shades a record channel by channel straight from the settings, current values and tables, and
 * compares an evaluate slot's result with it byte by byte. The source values are fixed first; then
 * the colour and after it the scalar channels in use are composited and faded in by their opacity.
 * For the comparison both shadings start from the same record and the same shared block, which is
 * put back in between because a master writes it. A run over all samples also refills that block
 * before each one.
 */
#include "tests/render/reference_shade.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "module/instance.h"
#include "render/composite.h"
#include "render/frame_plan.h"
#include "render/sample_math.h"

namespace tintaro::test {

namespace {

// The record's value of each scalar channel; channel 0 is the colour.
constexpr double ShadingRecord::*scalarField[channelCount] = {
    nullptr,
    &ShadingRecord::luminosity,
    &ShadingRecord::diffuse,
    &ShadingRecord::specular,
    &ShadingRecord::reflectivity,
    &ShadingRecord::transparency,
};

// The source values fixed before any channel changes the record. A master
// publishes them; a slave takes the last master's, or computes its own when
// there is no shared block.
void sourceValues(const SavedFields &settings, const RenderState &self, const ShadingRecord &record,
                  int32_t (&source)[channelCount]) {
    // Any role other than master reads the block. Its values may lie outside the tables, so they
    // are clamped before they serve as indices.
    if (settings.linkRole != roleMaster && self.sharedBlock != nullptr) {
        for (int i = 0; i < channelCount; ++i)
            source[i] = clampSource(self.sharedBlock->values[i]);
        return;
    }
    // The colour's source is the mean of its components: (0.2, 0.5, 0.8) gives 0.5, scaled to
    // 127.5 and truncated to 127.
    source[0] = sourceValue((record.color[0] + record.color[1] + record.color[2]) / 3);
    source[1] = sourceValue(record.luminosity);
    source[2] = sourceValue(record.diffuse);
    source[3] = sourceValue(record.specular);
    source[4] = sourceValue(record.reflectivity);
    source[5] = sourceValue(record.transparency);
    // Published before any channel is shaded, so slaves get the values of the incoming surface and
    // not the recoloured ones.
    if (settings.linkRole == roleMaster && self.sharedBlock != nullptr)
        std::memcpy(self.sharedBlock->values, source, sizeof source);
}

bool isFullPercent(double percent) {
    // 100.0 has a single bit pattern, so only the exact value passes; 99.999 or a NaN goes through
    // the full formula.
    return std::bit_cast<uint64_t>(percent) == std::bit_cast<uint64_t>(100.0);
}

// Sets o = ((a / 255) * texture opacity / 100) * ((e - 1) * (1 - edge
// opacity / 100) + 1) and tells whether it fades anything in: a zero
// opacity changes nothing, and a NaN one is kept out of the record the same
// way. At 100 percent for both, the defaults, the same value comes from a
// table (the edge term is then exactly 1, e being always finite).
bool opacity(const SavedFields &settings, const RenderState &self, int i, uint8_t alpha,
             double facingCosine, double &o) {
    const double textureOpacity = self.curTextureOpacity[i];
    const double edgeOpacity = self.curEdgeOpacity[i];
    if (isFullPercent(textureOpacity) && isFullPercent(edgeOpacity)) {
        o = alphaAtFullOpacity[alpha];
        return alpha != 0;
    }
    const double e = edgeFactor(facingCosine, self.curEdgeThreshold[i], settings.edgeInvert[i]);
    // With alpha 255, texture opacity 50, edge opacity 40 and e 0.5 this is 0.5 * (-0.5 * 0.6 + 1)
    // = 0.35. Keep the order of operations: regrouping can change the last bit, and results are
    // compared bit for bit.
    o = ((byteUnit[alpha] * textureOpacity) / 100) * ((e - 1) * (1 - edgeOpacity / 100) + 1);
    // A negative o counts as well: cosine -0.5 at threshold 0.5 gives e = -1, and edge opacity 0
    // then makes the edge term -1. Both zeros and NaN return false.
    return o < 0 || o > 0;
}

void applyColor(const SavedFields &settings, const RenderState &self,
                const int32_t (&source)[channelCount], ShadingRecord &record) {
    // A channel may borrow another channel's source. The array was filled before any shading, so
    // the order of the channels does not change what is borrowed.
    const int32_t x = source[sourceOf(settings, channelColor)];
    double o;
    // The first channelCount tables hold the channels' shades and the next channelCount their
    // opacities, of which component 0 is read.
    if (!opacity(settings, self, channelColor, self.spectrumTables[channelCount][x][0],
                 record.facingCosine, o))
        return;
    const uint8_t(&entry)[3] = self.spectrumTables[channelColor][x];
    // Copied before the record is written, so that the composite and the fade both work from the
    // incoming colour.
    const double base[3] = {record.color[0], record.color[1], record.color[2]};
    double top[3] = {byteUnit[entry[0]], byteUnit[entry[1]], byteUnit[entry[2]]};
    // In normal mode the table's colour is itself the top; other modes replace top in place with
    // the composite.
    if (settings.compositeMode[channelColor] != modeNormal)
        compositeColors(settings.compositeMode[channelColor], base, top);
    for (int k = 0; k < 3; ++k)
        record.color[k] = fadeIn(base[k], top[k], o);
}

// Both operands of a scalar channel are greys, and only component 0 of the
// composite is used.
void applyScalar(const SavedFields &settings, const RenderState &self, int i,
                 const int32_t (&source)[channelCount], ShadingRecord &record) {
    const int32_t x = source[sourceOf(settings, i)];
    double o;
    if (!opacity(settings, self, i, self.spectrumTables[i + channelCount][x][0],
                 record.facingCosine, o))
        return;
    // A reference into the record, so the assignment at the end writes the channel. i must not be
    // channelColor, whose member pointer is null.
    double &value = record.*scalarField[i];
    const double base = value;
    double top = byteUnit[self.spectrumTables[i][x][0]];
    if (settings.compositeMode[i] != modeNormal)
        top = compositeGrey(settings.compositeMode[i], base, top);
    value = fadeIn(base, top, o);
}

// Unlike ==, this tells 0.0 from -0.0 and takes two NaNs with the same bits as equal.
bool sameBytes(const void *a, const void *b, std::size_t size) {
    return std::memcmp(a, b, size) == 0;
}

} // namespace

void referenceShade(const InstanceSettings &settings, const RenderState &state,
                    ShadingRecord &record) {
    // Only the value 1 disables. The return comes before the sources are computed, so a disabled
    // master leaves the shared block as it was.
    if (settings.disabled == 1) return;
    int32_t source[channelCount];
    sourceValues(settings, state, record, source);
    if (state.channelInUse[channelColor]) applyColor(settings, state, source, record);
    for (int i = channelLuminosity; i < channelCount; ++i)
        if (state.channelInUse[i]) applyScalar(settings, state, i, source, record);
}

::testing::AssertionResult evaluateAsReference(EvaluateSlot evaluate, void *instance,
                                               ShadingRecord &record) {
    const ShaderInstance &self = recordOf(instance);
    SharedSourceBlock *block = self.render.sharedBlock;
    const SharedSourceBlock before = block != nullptr ? *block : SharedSourceBlock{};
    const ShadingRecord in = record;
    ShadingRecord reference = in;
    referenceShade(self.settings, self.render, reference);
    // The block as the reference left it is kept for the comparison, then the earlier contents go
    // back so that evaluate starts from what the reference saw.
    const SharedSourceBlock expected = block != nullptr ? *block : SharedSourceBlock{};
    if (block != nullptr) *block = before;
    evaluate(instance, &record);
    if (!sameBytes(&record, &reference, sizeof record)) {
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "evaluate and the reference differ for (" << in.color[0] << ", " << in.color[1]
                << ", " << in.color[2] << "; " << in.luminosity << ", " << in.diffuse << ", "
                << in.specular << ", " << in.reflectivity << ", " << in.transparency << "; cosine "
                << in.facingCosine << "):";
        // Walks the record as a run of doubles starting at the colour, so values 0 to 2 in the
        // message are its components.
        const double *got = record.color, *want = reference.color;
        for (int k = 0; k < fadedValues; ++k)
            if (!sameBytes(got + k, want + k, sizeof(double)))
                failure << " value " << k << " " << got[k] << " against " << want[k] << ";";
        return failure;
    }
    if (block != nullptr && !sameBytes(block, &expected, sizeof expected))
        return ::testing::AssertionFailure() << "evaluate and the reference leave the shared "
                                                "block differently, at cosine "
                                             << in.facingCosine;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult shadesAsReference(EvaluateSlot evaluate, void *instance,
                                             const ShadingRecord &in) {
    ShadingRecord record = in;
    return evaluateAsReference(evaluate, instance, record);
}

std::vector<ShadingRecord> referenceSamples() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    static const double values[] = {0.0, -0.0, 0.2,  0.5,  0.93,   1.0,
                                    1.7, -0.4, 1e-9, -inf, -1e308, nan};
    constexpr int count = static_cast<int>(std::size(values));
    std::vector<ShadingRecord> samples;
    for (int n = 0; n < 96; ++n) {
        // 7 shares no factor with the 12 values, so w also visits each of them, in another order
        // than v: n = 1 pairs -0.0 with -1e308.
        const double v = values[n % count], w = values[(n * 7 + 3) % count];
        const double u = n % 3 == 0 ? v : (n % 5) / 4.0; // a grey every third sample
        // Every 17th sample has no finite cosine: NaN for even n (0, 34), infinity for odd n (17,
        // 51). The rest run from -0.1 to 0.9.
        const double cosine = n % 17 == 0 ? (n % 2 == 0 ? nan : inf) : (n % 9) / 8.0 - 0.1;
        samples.push_back({{v, n % 3 == 0 ? v : w, u}, w, v, (n % 11) / 10.0, w, v, cosine});
    }
    return samples;
}

::testing::AssertionResult everySampleAsReference(EvaluateSlot evaluate, void *instance) {
    SharedSourceBlock *block = recordOf(instance).render.sharedBlock;
    int n = 0;
    for (const ShadingRecord &in : referenceSamples()) {
        // Refilled for each sample, since a master overwrites it. The values span -20 to 279:
        // sample 0 puts -20 in channel 0 and 271 in channel 3.
        if (block != nullptr)
            for (int i = 0; i < channelCount; ++i)
                block->values[i] = (n * 53 + i * 97) % 300 - 20; // clamped or not
        if (::testing::AssertionResult same = shadesAsReference(evaluate, instance, in); !same)
            return same << " (sample " << n << ")";
        ++n;
    }
    return ::testing::AssertionSuccess();
}

} // namespace tintaro::test
