// The preset file (".tnx"): the magic "TNXD", the settings, the morph keys
// and 19 envelope entries of a presence word and, when present, an envelope
// record written by the plug-in itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/fault.h"
#include "core/settings_model.h"

namespace tintaro::format {

inline constexpr char presetMagic[4] = {'T', 'N', 'X', 'D'};
inline constexpr std::size_t presetEnvelopeHeadBytes = 16; // key count and three words
inline constexpr std::size_t presetEnvelopeKeyBytes = 40;

// Parses a whole preset. A morph key count outside 1..1024, a negative
// envelope key count or one that needs more bytes than are left, and data
// that ends early refuse the whole file: false, out untouched, and fault (a
// refusal) says what was wrong and at which byte offset. A presence word
// above 0 means present. Every value, the version included, is kept as
// stored. Bytes after the last envelope entry are accepted and ignored, as
// they were by every earlier reader.
bool decodePreset(std::span<const uint8_t> bytes, SettingsData &out, base::Fault &fault);

// The preset bytes of settings: keys.size() as the key count, presence words
// 1 and 0, each present envelope with its keys in order.
std::vector<uint8_t> encodePreset(const SettingsData &settings);

} // namespace tintaro::format
