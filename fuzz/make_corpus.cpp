// Writes the seed corpus of the fuzz targets with the project's own
// writers: tintaro_fuzz_corpus DIR fills DIR/block_load, DIR/block_decode,
// DIR/preset_read and DIR/preset_json, each with a seed of the most keys
// (1,024). Run it as `build/dev/fuzz/tintaro_fuzz_corpus fuzz/corpus` after
// a change of a format. DIR/scene_parse holds copies of examples/*.json.
#include <bit>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "fuzz/fuzz_support.h"
#include "host/scene/json_text.h"
#include "host/scene/settings_json.h"
#include "host/services/memory_state.h"
#include "module/slots.h"
#include "persist/format/block_format.h"
#include "persist/format/preset_format.h"
#include "persist/preset_instance.h"

using namespace tintaro;

namespace {

namespace fs = std::filesystem;

// Settings off every default: three keys, six envelopes of 0 to 3 keys.
SettingsData richSettings() {
    SettingsData settings = defaultSettings();
    settings.linkRole = roleSlave;
    for (int i = 0; i < channelCount; ++i) {
        settings.sourceChannel[i] = static_cast<uint8_t>(5 - i);
        settings.compositeMode[i] = static_cast<uint8_t>(2 * i + 1);
        settings.textureOpacity[i] = 20 + i;
        settings.edgeInvert[i] = i % 2;
        settings.edgeOpacity[i] = 70 - i;
        settings.edgeThreshold[i] = 0.2 * i;
    }
    settings.dynamicMorph = 0;
    for (int k = 1; k < 3; ++k) {
        MorphKey key = settings.keys[0];
        for (int s = 0; s < spectrumCount; ++s)
            key.positions[s][k] = static_cast<uint8_t>(33 * k);
        key.active[k][k] = 1;
        settings.keys.push_back(key);
    }
    static const int slots[] = {0, 5, 6, 11, 12, 18};
    for (int n = 0; n < 6; ++n) {
        EnvelopeData envelope{n % 3, (n + 1) % 3, n, {}};
        for (int k = 0; k < n % 4; ++k)
            envelope.keys.push_back({k % 3, 1.0 * k, 10.0 * n + k, 0.1 * k, -0.1 * k, 5 * k});
        settings.envelopes[slots[n]] = envelope;
    }
    return settings;
}

// richSettings with a value no panel writes in every field that has a range.
SettingsData oddSettings() {
    SettingsData settings = richSettings();
    settings.linkRole = 255;
    settings.sourceChannel[0] = 6, settings.sourceChannel[5] = 255;
    settings.compositeMode[1] = 13, settings.compositeMode[4] = 255;
    settings.textureOpacity[2] = INT32_MIN, settings.edgeOpacity[3] = -100;
    settings.edgeInvert[0] = 2, settings.edgeInvert[5] = -1;
    settings.edgeThreshold[0] = -0.0;
    settings.edgeThreshold[1] = std::bit_cast<double>(uint64_t{0x7ff0'0000'0000'0001});
    settings.dynamicMorph = INT32_MIN;
    settings.blendedKey.positions[0][0] = 255, settings.blendedKey.active[0][0] = 7;
    settings.keys[1].positions[3][2] = 101, settings.keys[2].active[11][5] = 255;
    return settings;
}

// Settings of the most morph keys, each a little different.
SettingsData mostKeys() {
    SettingsData settings = richSettings();
    while (settings.keys.size() < static_cast<std::size_t>(maxMorphKeys)) {
        MorphKey key = settings.keys[settings.keys.size() % 3];
        key.positions[0][0] = static_cast<uint8_t>(settings.keys.size());
        settings.keys.push_back(key);
    }
    return settings;
}

std::vector<uint8_t> bytesOf(const std::string &text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> blockOf(const SettingsData &settings) {
    void *instance = create();
    applySettings(settings, static_cast<ShaderInstance *>(instance)->settings);
    host::MemorySaveState out;
    const SaveState state = out.state();
    save(instance, &state);
    destroy(instance);
    return out.bytes();
}

void put(const fs::path &file, const std::vector<uint8_t> &bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    std::printf("%s: %zu bytes\n", file.string().c_str(), bytes.size());
}

void writeBlocks(const fs::path &dir) {
    put(dir / "new-instance.bin", blockOf(defaultSettings()));
    put(dir / "rich.bin", blockOf(richSettings()));
    SettingsData legacy = richSettings();
    legacy.version = 150;
    std::vector<uint8_t> bytes = format::encodeBlockSettings(legacy);
    bytes.resize(497);
    put(dir / "version-150.bin", bytes);
    put(dir / "odd-values.bin", blockOf(oddSettings()));
    // Slot 0's second key goes back in time, which the host's service turns
    // down after reading it; slot 18 follows.
    SettingsData twoEnvelopes = defaultSettings();
    twoEnvelopes.envelopes[0] =
        EnvelopeData{0, 0, 0, {{1, 0.0, 1.0, 0, 0, 0}, {1, 1.0, 2.0, 0, 0, 0}}};
    twoEnvelopes.envelopes[18] = EnvelopeData{1, 1, 0, {{1, 0.0, 0.0, 0, 0, 0}}};
    std::vector<uint8_t> refused = blockOf(twoEnvelopes);
    const std::size_t slot0Data = 505 + 360 + 1, secondKeyTime = 24 + 40;
    base::encodeF64(-1.0, &refused[slot0Data + secondKeyTime]);
    put(dir / "envelope-refused.bin", refused);
    put(dir / "keys-1024.bin", blockOf(mostKeys()));
}

void writeJson(const fs::path &dir) {
    put(dir / "default.json", bytesOf(host::readableJson(host::settingsToJson(defaultSettings()))));
    put(dir / "rich.json", bytesOf(host::readableJson(host::settingsToJson(richSettings()))));
    // 1,024 keys at their defaults: "{}" each, so the seed stays small.
    std::string keys = R"({"keys": [{})";
    for (int k = 1; k < maxMorphKeys; ++k)
        keys += ", {}";
    put(dir / "keys-1024.json", bytesOf(keys + "]}\n"));
}

void writePresets(const fs::path &dir) {
    put(dir / "default.tnx", format::encodePreset(defaultSettings()));
    put(dir / "rich.tnx", format::encodePreset(richSettings()));
    std::vector<uint8_t> odd = format::encodePreset(oddSettings());
    base::encodeI32(7, &odd[509 + 3 * 360]); // presence word of slot 0
    odd.insert(odd.end(), {0xde, 0xad});     // bytes after the last entry
    put(dir / "odd-values.tnx", odd);
    put(dir / "keys-1024.tnx", format::encodePreset(mostKeys()));
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: tintaro_fuzz_corpus DIR\n", stderr);
        return 2;
    }
    fuzz::useHostServices();
    const fs::path root = argv[1];
    for (const char *target : {"block_load", "block_decode", "preset_read", "preset_json"})
        fs::create_directories(root / target);
    writeBlocks(root / "block_load");
    writeBlocks(root / "block_decode");
    writePresets(root / "preset_read");
    writeJson(root / "preset_json");
    return 0;
}
