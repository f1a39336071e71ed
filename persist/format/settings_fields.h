// The run of settings fields that the scene data block and preset files share:
// version through blendedKey, then the key count, dynamicMorph and the keys.
#pragma once

#include <cstddef>
#include <string>

#include "base/byte_io.h"
#include "base/fault.h"
#include "core/settings_model.h"

namespace tintaro::format {

// The codec reads and writes through base's byte streams.
using base::ByteReader;
using base::ByteWriter;

// version .. edgeThreshold (137 bytes) followed by blendedKey (360 bytes).
inline constexpr std::size_t settingsHeadBytes = 497;
// morphKeyCount and dynamicMorph.
inline constexpr std::size_t keyCountBytes = 8;

// The 360 bytes of one key; false when fewer remain.
bool readMorphKey(ByteReader &in, MorphKey &key);

// Writes version .. blendedKey.
void writeSettingsHead(ByteWriter &out, const SettingsData &settings);
// Reads version .. blendedKey; false when the bytes end first (settings is then partly written).
bool readSettingsHead(ByteReader &in, SettingsData &settings);

// Writes keys.size(), dynamicMorph and the keys.
void writeKeys(ByteWriter &out, const SettingsData &settings);

// Reads morphKeyCount and dynamicMorph at the reader's place and checks the
// count against 1..maxMorphKeys. offset is the stream offset of the reader's
// first byte, for the fault's text. false with fault set on refusal.
bool readKeyCount(ByteReader &in, std::size_t offset, int32_t &count, int32_t &dynamicMorph,
                  base::Fault &fault);
// Reads count keys into settings.keys; false with fault set when the bytes end first.
bool readKeys(ByteReader &in, std::size_t offset, int32_t count, SettingsData &settings,
              base::Fault &fault);

// The refusal "data ends early at byte N inside what".
base::Fault endsEarly(const char *what, std::size_t offset);

} // namespace tintaro::format
