// What settings must hold to become a data block the host's envelope service
// takes whole. Checked the same way wherever settings come from (preset
// files, preset JSON, a scene's settings), so that what one command accepts
// the others do too.
#pragma once

#include <cstddef>
#include <string>

#include "core/settings_model.h"
#include "host/errors/result.h"

namespace tintaro::host {

// The most keys one envelope may hold: what the envelope service saves.
inline constexpr std::size_t maxEnvelopeKeys = std::size_t{1} << 20;

// Why an envelope key cannot be stored (a real that is not finite), or empty.
std::string keyProblem(const EnvelopeKeyData &key);

// The label of envelope slot in messages, as the JSON names it:
// "morphEnvelope" or "channel color textureOpacityEnvelope".
std::string envelopeLabel(std::size_t slot);

// An error naming the envelope, the key and the reason for the first key
// that cannot be stored, two keys at one time (one would be lost) or too many
// keys; a morph key count outside 1..maxMorphKeys.
Result<void> checkSettings(const SettingsData &settings);

} // namespace tintaro::host
