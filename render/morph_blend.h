// The two ways of blending neighbouring morph keys.
#pragma once

#include "core/settings_model.h"
#include "rules/spectrum_table.h"

namespace tintaro {

// Dynamic morph: every position and colour byte of blended is lower's
// weighted 1 - fraction plus upper's weighted fraction, in doubles,
// truncated; the active flags are those of flagsKey (morph key 0).
void blendKeys(const MorphKey &lower, const MorphKey &upper, const MorphKey &flagsKey,
               double fraction, MorphKey &blended);

// Static morph: every byte of faded is lower's weighted 1 - fraction plus
// upper's weighted fraction, in doubles, truncated.
void crossFadeTable(const SpectrumTable &lower, const SpectrumTable &upper, double fraction,
                    SpectrumTable &faded);

} // namespace tintaro
