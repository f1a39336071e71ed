// Preset files on Windows paths, through the format library that the module's
// presets use, and between preset files and the loaded module's data blocks.
// The only part of this host that reaches past the contract: hosts may link
// the pure codec.
#include <fstream>

#include "persist/format/block_format.h"
#include "persist/format/preset_file.h"
#include "tests/windows/windows_host.h"

namespace wintest {

namespace {

using tintaro::SettingsData;

std::vector<std::string> folderEntries(const std::string &folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return names;
}

// The settings part of the block that the module saves for instance.
bool moduleSettings(const Module &module, void *instance, SettingsData &settings) {
    const std::vector<uint8_t> bytes = saveInstance(module, instance);
    tintaro::format::SpanSource source(bytes);
    tintaro::format::BlockLayout layout{};
    std::string error;
    return tintaro::format::decodeBlockSettings(source, settings, layout, error);
}

std::vector<uint8_t> withoutEnvelopes(const SettingsData &settings) {
    return tintaro::format::encodeBlock(settings, {});
}

} // namespace

void presetFileCases(const Module &module, const std::string &folder) {
    const std::string presets = folder + "\\presets";
    check(CreateDirectoryA(presets.c_str(), nullptr), "a presets folder can be made");
    const std::string path = presets + "\\sunset preset.tnx";

    SettingsData settings = tintaro::defaultSettings();
    settings.compositeMode[0] = 3;
    settings.textureOpacity[2] = 45;
    settings.edgeThreshold[4] = 0.75;
    settings.keys.push_back(settings.keys[0]);
    settings.keys[1].colors[0][2][1] = 99;
    std::string error;
    check(tintaro::format::writePresetFile(path, settings, error), "preset written: " + error);
    SettingsData read{};
    check(tintaro::format::readPresetFile(path, read, error), "preset read back: " + error);
    check(withoutEnvelopes(read) == withoutEnvelopes(settings), "the preset reads back unchanged");

    // A second write replaces the file whole and leaves no temporary beside it.
    SettingsData second = settings;
    second.keys.pop_back();
    second.linkRole = 1;
    check(tintaro::format::writePresetFile(path, second, error), "preset replaced: " + error);
    check(tintaro::format::readPresetFile(path, read, error) &&
              withoutEnvelopes(read) == withoutEnvelopes(second),
          "the replaced preset holds the new settings");
    check(folderEntries(presets) == std::vector<std::string>{"sunset preset.tnx"},
          "only the preset is left in its folder");

    // Preset to module and back: loaded as a block, saved, written as a preset again.
    void *instance = module.ops.create();
    check(instance != nullptr, "create for the preset");
    if (instance == nullptr) return;
    check(loadInstance(module, instance, withoutEnvelopes(settings)) == 0, "preset's block loads");
    SettingsData saved{};
    check(moduleSettings(module, instance, saved) &&
              withoutEnvelopes(saved) == withoutEnvelopes(settings),
          "the module saves the preset's settings");
    const std::string again = presets + "\\from module.tnx";
    check(tintaro::format::writePresetFile(again, saved, error) &&
              tintaro::format::readPresetFile(again, read, error) &&
              withoutEnvelopes(read) == withoutEnvelopes(settings),
          "the module's settings make the same preset: " + error);
    module.ops.destroy(instance);

    // A damaged preset is refused with the path named, and the target kept.
    {
        std::ofstream cut(again, std::ios::binary | std::ios::trunc);
        cut.write("TNXD\x01", 5);
    }
    SettingsData target = second;
    error.clear();
    check(!tintaro::format::readPresetFile(again, target, error) &&
              error.find(again) != std::string::npos &&
              withoutEnvelopes(target) == withoutEnvelopes(second),
          "a cut preset is refused, naming " + again + ": " + error);
    check(!tintaro::format::readPresetFile(presets + "\\missing.tnx", target, error),
          "a missing preset is refused");
}

} // namespace wintest
