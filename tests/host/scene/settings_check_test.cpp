// Settings are checked alike wherever they come from: a preset file, preset
// JSON or a scene's settings. A refusal names the envelope, the key and why.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "host/files/atomic_file.h"
#include "host/scene/preset_io.h"
#include "host/scene/settings_check.h"
#include "host/scene/shader_block.h"
#include "persist/format/preset_format.h"

namespace tintaro::host {
namespace {

// Envelopes with unusable keys are put into default settings, and each path that reads, writes or
// converts settings must refuse them with the same message. withKeys builds the settings,
// checkSettings gives the plain message, and the block maker, readPreset and writePreset are then
// compared with it, the preset functions adding the file's path in front. A second test pins the
// largest number of keys allowed.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The other envelopes stay as the defaults have them, so a refusal can come only from this slot.
// The messages below show how slots are named: 0 and 13 belong to channels, 18 is the morph
// envelope.
SettingsData withKeys(std::size_t slot, std::vector<EnvelopeKeyData> keys) {
    SettingsData settings = defaultSettings();
    settings.envelopes[slot] = EnvelopeData{0, 0, 0, std::move(keys)};
    return settings;
}

TEST(SettingsCheck, EveryReaderRefusesWhatTheEnvelopeServiceCannotStore) {
    // In the last case the times are 2, 1, 2: the repeated time is found although the two keys
    // aren't neighbours, and the message names the later key first.
    const struct {
        SettingsData settings;
        std::string message;
    } cases[] = {
        {withKeys(18, {{0, 0, 0, 0, 0, 0}, {0, nan, 1, 0, 0, 0}}),
         "morphEnvelope key 1: time is nan (keys need finite numbers)"},
        {withKeys(0, {{0, 0, inf, 0, 0, 0}}),
         "channel color textureOpacityEnvelope key 0: value is inf (keys need finite numbers)"},
        {withKeys(13, {{0, 1, 0, 0, -inf, 0}}),
         "channel luminosity edgeThresholdEnvelope key 0: continuity is -inf (keys need finite "
         "numbers)"},
        {withKeys(18, {{0, 2, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 2, 5, 0, 0, 0}}),
         "morphEnvelope key 2: time 2 is the time of key 0 (one would be lost)"},
    };
    // mkdtemp writes the final name over the X characters, so this has to be a writable array, not
    // a pointer to a literal.
    char folder[] = "/tmp/settings-check-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string preset = std::string(folder) + "/bad.tnx";
    for (const auto &c : cases) {
        const Result<void> checked = checkSettings(c.settings);
        ASSERT_FALSE(checked.ok()) << c.message;
        EXPECT_EQ(checked.error().message, c.message);
        // render (the block), preset show and to-json (reading) and from-json (writing) agree.
        const auto block = settingsBlock(c.settings);
        ASSERT_FALSE(block.ok());
        EXPECT_EQ(block.error().message, c.message);
        // The encoder doesn't check its input, which makes it possible to put the bad file on
        // disk; writePreset would refuse to create it.
        ASSERT_TRUE(writeFile(preset, format::encodePreset(c.settings)).ok());
        const auto read = readPreset(preset);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(describe(read.error()), preset + ": " + c.message);
        const auto written = writePreset(std::string(folder) + "/out.tnx", c.settings);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().message,
                  "not writing '" + std::string(folder) + "/out.tnx': " + c.message);
    }
    std::filesystem::remove_all(folder);
}

TEST(SettingsCheck, AnEnvelopeMayHoldAsManyKeysAsTheServiceSaves) {
    std::vector<EnvelopeKeyData> keys(maxEnvelopeKeys);
    for (std::size_t k = 0; k < keys.size(); ++k)
        keys[k] = {0, static_cast<double>(k), 0, 0, 0, 0};
    SettingsData settings = withKeys(18, keys);
    EXPECT_TRUE(checkSettings(settings).ok());
    // Times 0 to 1048575 are taken, so -1 adds no duplicate and the count is the sole reason for
    // the refusal.
    settings.envelopes[18]->keys.push_back({0, -1, 0, 0, 0, 0});
    const Result<void> tooMany = checkSettings(settings);
    ASSERT_FALSE(tooMany.ok());
    EXPECT_EQ(tooMany.error().message, "morphEnvelope: 1048577 keys, at most 1048576");
}

} // namespace
} // namespace tintaro::host
