// Preset files on Windows paths, through the format library that the module's
// presets use, and between preset files and the loaded module's data blocks.
// The only part of this host that reaches past the contract: hosts may link
// the pure codec.
#include <algorithm>
#include <fstream>

#include "persist/format/block_format.h"
#include "persist/format/preset_file.h"
#include "tests/persist/format/preset_text.h"
#include "tests/windows/windows_host.h"

namespace tintaro::test {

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
    base::Fault fault;
    return tintaro::format::decodeBlockSettings(source, settings, layout, fault);
}

std::vector<uint8_t> withoutEnvelopes(const SettingsData &settings) {
    return tintaro::format::encodeBlock(settings, {});
}

std::wstring fromUtf8(const std::string &text) {
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// name in the ANSI code page, or "" when that cannot spell it or the bytes
// would also read as UTF-8 (as in a UTF-8 code page).
std::string ansiName(const std::wstring &name) {
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()),
                                         nullptr, 0, nullptr, &lossy);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()), out.data(), size,
                        nullptr, &lossy);
    const bool utf8 = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, out.data(),
                                          static_cast<int>(out.size()), nullptr, 0) > 0;
    return size > 0 && !lossy && !utf8 ? out : std::string();
}

// The names in folder as the system holds them; folder is ASCII or given wide.
std::vector<std::wstring> wideEntries(const std::wstring &folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

void removeWide(const std::wstring &folder) {
    for (const std::wstring &name : wideEntries(folder)) {
        const std::wstring path = folder + L"\\" + name;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
            removeWide(path);
        else
            DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(folder.c_str());
}

// Names beyond ASCII, given as UTF-8 and, where it can spell them, in the
// ANSI code page: each saved, found under its wide name alone, read back, replaced.
void wideNameCases(const std::string &folder) {
    const std::string names = folder + "\\names";
    const std::wstring wideFolder = fromUtf8(names);
    check(CreateDirectoryW(wideFolder.c_str(), nullptr), "a folder for the names");
    struct Case {
        std::string given;   // as the host passes it
        std::wstring stored; // as it must appear in the folder
    };
    std::vector<Case> cases = {
        {names + "\\two  spaced name .tnx", L"two  spaced name .tnx"},
        {names + "\\pr\xc3\xa9set.tnx", L"pr\u00e9set.tnx"},
        {names + "\\\xe2\x82\xac price.tnx", L"\u20ac price.tnx"},
        {names + "\\\xe5\xa4\x95\xe7\x84\xbc\xe3\x81\x91.tnx", L"\u5915\u713c\u3051.tnx"},
        {names + "\\palette \xf0\x9f\x8e\xa8.tnx", L"palette \U0001f3a8.tnx"},
        {names + "/forward slash.tnx", L"forward slash.tnx"},
    };
    const std::string ansi = ansiName(L"caf\u00e9 ansi.tnx");
    if (!ansi.empty()) cases.push_back({names + "\\" + ansi, L"caf\u00e9 ansi.tnx"});
    SettingsData settings = tintaro::defaultSettings();
    std::vector<std::wstring> expected;
    for (const Case &c : cases) {
        std::string error;
        settings.textureOpacity[1] = static_cast<double>(expected.size());
        const bool written = test::writePresetText(c.given, settings, error) &&
                             test::writePresetText(c.given, settings, error);
        check(written, "saved and replaced under " + c.given + ": " + error);
        expected.push_back(c.stored);
        std::vector<std::wstring> found = wideEntries(wideFolder);
        std::sort(found.begin(), found.end());
        std::vector<std::wstring> wanted = expected;
        std::sort(wanted.begin(), wanted.end());
        check(found == wanted,
              "the folder holds the wide name of " + c.given + " and nothing else");
        SettingsData read{};
        check(test::readPresetText(c.given, read, error) &&
                  withoutEnvelopes(read) == withoutEnvelopes(settings),
              "read back from " + c.given + ": " + error);
    }

    // A read-only file: refused with the reason, kept, still loaded.
    const std::string locked = names + "\\locked.tnx";
    std::string error;
    check(test::writePresetText(locked, settings, error), "locked.tnx made: " + error);
    SetFileAttributesW(fromUtf8(locked).c_str(), FILE_ATTRIBUTE_READONLY);
    SettingsData other = settings;
    other.linkRole = 1;
    check(!test::writePresetText(locked, other, error) &&
              error == locked + ": the file is read-only",
          "a read-only preset is refused: " + error);
    SettingsData read{};
    check(test::readPresetText(locked, read, error) &&
              withoutEnvelopes(read) == withoutEnvelopes(settings),
          "a read-only preset still loads: " + error);
    check(wideEntries(wideFolder).size() == cases.size() + 1, "no temporary beside a refused save");

    // The null device is written in place, never replaced, and not read as a preset.
    check(test::writePresetText("NUL", settings, error), "NUL is written: " + error);
    check(!test::readPresetText("NUL", read, error) && error == "NUL: is not a regular file",
          "NUL is not read as a preset: " + error);

    // A folder path of over 260 characters, by the \\?\ prefix.
    std::wstring deep = L"\\\\?\\" + wideFolder;
    std::string deepNarrow = names;
    while (deepNarrow.size() < 300) {
        deep += L"\\" + std::wstring(50, L'd');
        deepNarrow += "\\" + std::string(50, 'd');
        check(CreateDirectoryW(deep.c_str(), nullptr), "a deep folder can be made");
    }
    const std::string distant = deepNarrow + "\\far \xc3\xa9.tnx";
    check(test::writePresetText(distant, settings, error) &&
              test::writePresetText(distant, settings, error) &&
              test::readPresetText(distant, read, error) &&
              withoutEnvelopes(read) == withoutEnvelopes(settings),
          "a preset in a folder path over 260 characters: " + error);
    check(wideEntries(deep) == std::vector<std::wstring>{L"far \u00e9.tnx"},
          "the deep preset is there under its wide name alone");
    removeWide(L"\\\\?\\" + wideFolder);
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
    check(test::writePresetText(path, settings, error), "preset written: " + error);
    SettingsData read{};
    check(test::readPresetText(path, read, error), "preset read back: " + error);
    check(withoutEnvelopes(read) == withoutEnvelopes(settings), "the preset reads back unchanged");

    // A second write replaces the file whole and leaves no temporary beside it.
    SettingsData second = settings;
    second.keys.pop_back();
    second.linkRole = 1;
    check(test::writePresetText(path, second, error), "preset replaced: " + error);
    check(test::readPresetText(path, read, error) &&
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
    check(test::writePresetText(again, saved, error) && test::readPresetText(again, read, error) &&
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
    check(!test::readPresetText(again, target, error) && error.find(again) != std::string::npos &&
              withoutEnvelopes(target) == withoutEnvelopes(second),
          "a cut preset is refused, naming " + again + ": " + error);
    check(!test::readPresetText(presets + "\\missing.tnx", target, error),
          "a missing preset is refused");

    wideNameCases(folder);
}

} // namespace tintaro::test
