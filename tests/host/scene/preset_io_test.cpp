// The host reads presets with the codec's reader, its own file rules on top:
// a preset the codec reads comes back alike, and one the codec refuses is
// refused with the codec's words under the file's name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <span>

#include "host/scene/preset_io.h"
#include "persist/format/preset_file.h"
#include "persist/format/preset_format.h"
#include "tests/persist/format/sample_settings.h"

namespace tintaro::host {
namespace {

// Truncation keeps the tail of a longer earlier case out of a shorter one. The stream is a
// temporary, so the file is flushed and closed before put returns and can be read at once.
void put(const std::string &path, std::span<const uint8_t> bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TEST(PresetIo, TheHostReadsAPresetAsTheCodecDoes) {
    const std::vector<uint8_t> sound = format::encodePreset(test::sampleSettings(3, {0, 7, 18}));
    std::vector<uint8_t> trailing = sound;
    trailing.insert(trailing.end(), {1, 2, 3});
    std::vector<uint8_t> badMagic = sound;
    badMagic[0] = 'X';
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
        // Whether the codec must accept the bytes. Extra bytes at the end are allowed, while a
        // preset cut short is refused wherever the cut falls.
        bool sound;
    } cases[] = {
        {"whole", sound, true},
        {"bytes after the last envelope", trailing, true},
        {"not TNXD", badMagic, false},
        {"empty", {}, false},
        {"the magic alone", {sound.begin(), sound.begin() + 4}, false},
        {"cut in the settings", {sound.begin(), sound.begin() + 40}, false},
        {"cut in the last envelope", {sound.begin(), sound.end() - 8}, false},
    };
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char folder[] = "/tmp/preset-io-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/p.tnx";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        put(path, c.bytes);
        SettingsData decoded;
        base::Fault fault;
        // Decoding from memory sets the standard for the file readers below: whether the bytes are
        // accepted and, if not, the fault that the host's message must repeat.
        const bool accepted = format::decodePreset(c.bytes, decoded, fault);
        ASSERT_EQ(accepted, c.sound);
        const Result<SettingsData> read = readPreset(path);
        ASSERT_EQ(read.ok(), accepted) << (read ? "" : describe(read.error()));
        if (!accepted) {
            EXPECT_EQ(describe(read.error()), base::describe(path, fault));
            continue;
        }
        SettingsData byCodec;
        ASSERT_TRUE(format::readPresetFile(path, byCodec, fault)) << fault.reason;
        // Settings are compared through their encoding, so a difference in any encoded field shows
        // up as different bytes. The host's result has to match both the codec's file reader and
        // its decoding from memory.
        EXPECT_EQ(format::encodePreset(*read), format::encodePreset(byCodec));
        EXPECT_EQ(format::encodePreset(*read), format::encodePreset(decoded));
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tintaro::host
