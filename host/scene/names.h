// The names by which scenes, preset JSON and summaries spell the settings'
// enumerations. Index = stored value. The settings' own lists are the
// settings table's; the envelopes' are the host's.
#pragma once

#include <span>

#include "core/settings_table.h"

namespace tintaro::host::names {

inline constexpr std::span<const char *const> channels{channelKeys};
inline constexpr std::span<const char *const> alphaSpectra{alphaSpectrumKeys};
inline constexpr std::span<const char *const> modes{compositeModeKeys};
inline constexpr std::span<const char *const> linkRoles{linkRoleKeys};
inline constexpr const char *shapes[] = {"tcb", "linear", "stepped"};
inline constexpr const char *behaviours[] = {"constant", "repeat", "linear"};
// The per-channel envelope groups by EnvelopeGroup; their slots, and the
// morph envelope's, are the settings model's (envelopeSlotIndex, morphSlot).
inline constexpr std::span<const char *const> channelEnvelopes{channelEnvelopeKeys};

} // namespace tintaro::host::names
