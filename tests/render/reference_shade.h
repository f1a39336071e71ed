// evaluate's rule as it reads, one setting at a time: the reference that the
// module's planned shading must match bit for bit, record and shared block,
// whenever the module lets the host call evaluate.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "core/host_abi.h"
#include "core/instance_settings.h"
#include "render/render_state.h"

namespace tintaro::test {

// Recolours the channels in use of record from the settings, channelInUse,
// the current values and the tables, without the plan. Writes the shared
// block as a master does; the state is otherwise only read.
void referenceShade(const InstanceSettings &settings, const RenderState &state,
                    ShadingRecord &record);

// An evaluate slot: the module's own (module/slots.h) or a loaded tintaro.p's.
using EvaluateSlot = void (*)(void *instance, ShadingRecord *record);

// Shades record through evaluate, and the same input through referenceShade
// from the same shared block: equal records and blocks, or the first
// difference. record and the block are left as evaluate left them.
::testing::AssertionResult evaluateAsReference(EvaluateSlot evaluate, void *instance,
                                               ShadingRecord &record);
// The same on a copy of in.
::testing::AssertionResult shadesAsReference(EvaluateSlot evaluate, void *instance,
                                             const ShadingRecord &in);

// Records from facing to behind the silhouette, with values inside the
// tables, at their ends, beyond them, greys, infinities and NaN.
std::vector<ShadingRecord> referenceSamples();

// shadesAsReference over referenceSamples(), the shared block (if any)
// holding before each what some master, or a stray writer, left there.
::testing::AssertionResult everySampleAsReference(EvaluateSlot evaluate, void *instance);

} // namespace tintaro::test
