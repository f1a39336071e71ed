// frameUpdate, evaluate and the plan made between frames allocate nothing,
// on any path: counted by a replacement of the global allocation functions
// while they run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "core/services.h"
#include "module/instance.h"
#include "module/slots.h"
#include "render/render.h"

namespace {

// The replaced operators see the whole program's allocations, so this flag limits the count to the
// stretch the test brackets; its setup and tear down stay out.
bool counting = false;
int allocations = 0;

} // namespace

// The standard's default array form calls this one, so new[] is counted too, while a direct call
// of malloc is not.
void *operator new(std::size_t size) {
    if (counting) ++allocations;
    // A request for zero bytes must still give a non-null pointer, and malloc(0) may return null,
    // which would throw here; hence at least one byte.
    if (void *memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    if (counting) ++allocations;
    return std::malloc(size ? size : 1);
}
// Memory from the operators above comes from malloc, so it has to go back through free, in the
// sized and nothrow forms as well.
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void *memory, const std::nothrow_t &) noexcept { std::free(memory); }

namespace tintaro::test {
namespace {

// The envelope handle is the address of a double, so the test changes what an envelope gives by
// assigning to a local, whatever the time.
int32_t constantEvaluate(void *envelope, double, double *value) {
    *value = *static_cast<const double *>(envelope);
    return 0;
}

TEST(NoAllocation, FrameUpdateAndEvaluateOnEveryPath) {
    EnvelopeService envelopes{};
    envelopes.evaluate = constantEvaluate;
    const EnvelopeService *saved = services.envelopes;
    services.envelopes = &envelopes;
    auto *self = static_cast<ShaderInstance *>(create());
    self->settings.morphKeys[1] = new MorphKey(*self->settings.morphKeys[0]);
    self->settings.morphKeys[1]->positions[0][0] = 40;
    self->settings.morphKeyCount = 2;
    for (int j = 0; j < pointCount; ++j)
        for (int s = 0; s < spectrumCount; ++s)
            self->settings.morphKeys[0]->active[s][j] = self->settings.morphKeys[1]->active[s][j] =
                1;
    double morph = 0.5, opacity = 70;
    self->settings.envelopes[morphSlot].envelope = &morph;
    self->settings.envelopes[envelopeSlotIndex(groupTextureOpacity, 2)].envelope = &opacity;
    SharedSourceBlock block{};
    self->render.sharedBlock = &block;
    // Has to follow the active flags set above, as the channels in use are decided here and not in
    // frameUpdate.
    flags(self);

    counting = true;
    for (int dynamic : {1, 0})
        for (int mode = 0; mode < 14; ++mode)
            for (double edge : {100.0, 40.0}) {
                self->settings.dynamicMorph = dynamic;
                for (int i = 0; i < channelCount; ++i) {
                    self->settings.compositeMode[i] = uint8_t(mode);
                    self->settings.edgeOpacity[i] = int32_t(edge);
                    self->settings.edgeThreshold[i] = 0.3 * i;
                }
                // Modes divisible by 3 put the morph exactly on key 1, the others between keys 0
                // and 1: mode 4 gives 0.25 + 0.2 = 0.45.
                morph = mode % 3 == 0 ? 1.0 : 0.25 + mode / 20.0;
                frameUpdate(self, 0, 0.0);
                ShadingRecord record = {{0.2, 0.5, 0.9}, 0.1, 0.3, 0.5, 0.7, 0.9, 0.4};
                evaluate(self, &record);
                // An edit between frames, as the panel's commit makes the plan again.
                self->settings.compositeMode[0] = uint8_t(13 - mode);
                followSettings(self->settings, self->render);
                evaluate(self, &record);
            }
    // Switched off before the check, since gtest may allocate while it reports.
    counting = false;
    EXPECT_EQ(allocations, 0);

    // These handles are addresses of locals, so they are cleared before destroy could treat them
    // as envelopes to release.
    for (int e = 0; e < envelopeSlotCount; ++e)
        self->settings.envelopes[e].envelope = nullptr;
    destroy(self);
    services.envelopes = saved;
}

} // namespace
} // namespace tintaro::test
