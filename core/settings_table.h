// The table of the settings: every saved fixed field of SavedFields with its
// JSON key, panel label, default, range, storage and unit, and the lists of
// names the enumerations are spelt by. The settings JSON and its warnings,
// the preset summary, the panel and the generated reference (the scene
// schema and docs/scenes.md) all read it, so a field is described once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/settings_model.h"

namespace tintaro {

// ---- names; index = stored value ----

inline constexpr const char *channelKeys[] = {"color",    "luminosity",   "diffuse",
                                              "specular", "reflectivity", "transparency"};
inline constexpr const char *alphaSpectrumKeys[] = {"colorAlpha",        "luminosityAlpha",
                                                    "diffuseAlpha",      "specularAlpha",
                                                    "reflectivityAlpha", "transparencyAlpha"};
inline constexpr const char *linkRoleKeys[] = {"master", "slave"};
// The panel's lists end in nullptr, as its choice controls take them.
inline constexpr const char *channelLabels[] = {
    "Color", "Luminosity", "Diffuse", "Specular", "Reflectivity", "Transparency", nullptr};
inline constexpr const char *linkRoleLabels[] = {"Master", "Slave", nullptr};
// One spelling of the modes for JSON and the panel.
inline constexpr const char *compositeModeNames[] = {
    "Normal", "Multiply", "Screen", "Overlay",    "Difference", "Addition",   "Subtract",
    "Darken", "Lighten",  "Hue",    "Saturation", "Color",      "Luminosity", nullptr};
inline constexpr int linkRoleCount = 2;

static_assert(std::size(channelKeys) == channelCount &&
              std::size(alphaSpectrumKeys) == channelCount);
static_assert(std::size(channelLabels) == channelCount + 1);
static_assert(std::size(linkRoleKeys) == linkRoleCount && roleSlave == linkRoleCount - 1);
static_assert(std::size(linkRoleLabels) == linkRoleCount + 1);
static_assert(std::size(compositeModeNames) == compositeModeCount + 1);

inline constexpr std::span<const char *const> compositeModeKeys{compositeModeNames,
                                                                compositeModeCount};

// ---- the fields ----

// How JSON spells a field, and so which range applies: a whole number, a flag
// (true, false, 0 or 1), an index into names, a double, or a morph key.
enum class Form : uint8_t { whole, flag, named, real, key };

enum class Unit : uint8_t { none, percent, facingCosine };

// Where the field sits in SavedFields: one value, or one per channel. Its
// type is the storage the field has.
using FieldMember =
    std::variant<int32_t SavedFields::*, uint8_t SavedFields::*, MorphKey SavedFields::*,
                 uint8_t (SavedFields::*)[channelCount], int32_t (SavedFields::*)[channelCount],
                 double (SavedFields::*)[channelCount]>;

enum class Storage : uint8_t { uint8, int32, float64, morphKey };

// Ten constant rows: the columns keep the order a row reads in, not the tightest packing.
struct SettingField {  // NOLINT(clang-analyzer-optin.performance.Padding)
    const char *name;  // as the envelope editor titles it
    const char *key;   // JSON field name
    const char *label; // the panel control's label; nullptr when the panel has no control
    Form form;
    Unit unit;
    double defaultValue;    // every channel's; a morph key's default has every byte 0
    bool defaultOwnChannel; // per channel: the default is the channel's own number
    double min, max;        // the range the panel gives; whole numbers for all but real
    bool warns;             // a value outside min..max is kept with a warning
    FieldMember member;
    std::span<const char *const> names; // of a named field, index = value
    const char *const *choices;         // the panel's spelling of names, ended by nullptr
    const char *noun;                   // what a name names, in messages
    int envelopeGroup;                  // the EnvelopeGroup that animates it, or -1
    const char *envelopeKey;            // that envelope's JSON field name
    const char *summary;                // the schema's description
    const char *meaning;                // the reference's explanation
};

inline constexpr double maxInt32 = std::numeric_limits<int32_t>::max();

// In stored order. The JSON writes a record's single fields, its channels,
// keys and morph envelope, then its morph key fields.
// clang-format off
inline constexpr SettingField settingFields[] = { // name, key, label, form, unit, default, own channel, min, max, warns, member, names, choices, noun, envelope group, envelope key, summary, meaning
    {"Version", "version", nullptr, Form::whole, Unit::none, currentVersion, false, firstFullLayoutVersion, maxInt32, false, &SavedFields::version, {}, nullptr, nullptr, -1, nullptr,
     "layout version; leave out (210). Below 200 the old layout applies",
     "the layout version written into the block; leave it out. Below 200 the plug-in reads the old layout: only the fixed part, with `blendedKey` as its one key, and none of `keys`, `dynamicMorph` or the envelopes; the host warns"},
    {"Link Role", "linkRole", "", Form::named, Unit::none, roleMaster, false, 0, linkRoleCount - 1, true, &SavedFields::linkRole, linkRoleKeys, linkRoleLabels, "link role", -1, nullptr,
     "link role",
     "see [Linked surfaces](#linked-surfaces); other numbers up to 255 warn, and the plug-in takes them as `slave`"},
    {"Source Channel", "source", "Spectrum Source Channel", Form::named, Unit::none, 0, true, 0, channelCount - 1, true, &SavedFields::sourceChannel, channelKeys, channelLabels, "channel", -1, nullptr,
     "the channel whose value picks the table entry",
     "the channel whose value picks the table entry; other numbers up to 255 warn, and the plug-in uses the target's own"},
    {"Composite Mode", "mode", "Composite Mode", Form::named, Unit::none, modeNormal, false, 0, compositeModeCount - 1, true, &SavedFields::compositeMode, compositeModeKeys, compositeModeNames, "composite mode", -1, nullptr,
     "composite mode",
     "how the table colour combines with the sample's value (the modes are in the table below); other numbers up to 255 warn, and the plug-in uses Normal"},
    {"Texture Opacity", "textureOpacity", "Spectrum Opacity (%)", Form::whole, Unit::percent, 100, false, 0, 100, true, &SavedFields::textureOpacity, {}, nullptr, nullptr, groupTextureOpacity, "textureOpacityEnvelope",
     "percent",
     "how much of the result is faded in; values outside warn and are used as they are (150 overshoots, −50 pushes the other way)"},
    {"Edge Invert", "edgeInvert", "Invert", Form::flag, Unit::none, 0, false, 0, 1, true, &SavedFields::edgeInvert, {}, nullptr, nullptr, -1, nullptr,
     nullptr,
     "swaps the two ends of the edge falloff: full at the silhouette, `edgeOpacity` facing the camera; other numbers warn and count as `false`"},
    {"Edge Opacity", "edgeOpacity", "Edge Opacity (%)", Form::whole, Unit::percent, 100, false, 0, 100, true, &SavedFields::edgeOpacity, {}, nullptr, nullptr, groupEdgeOpacity, "edgeOpacityEnvelope",
     "percent at the silhouette",
     "the share of the opacity left where the surface is seen edge-on; outside warns, used as is"},
    {"Edge Threshold", "edgeThreshold", "Edge Threshold", Form::real, Unit::facingCosine, 1.0, false, 0.0, 1.0, true, &SavedFields::edgeThreshold, {}, nullptr, nullptr, groupEdgeThreshold, "edgeThresholdEnvelope",
     "facing cosine from which full opacity applies",
     "from this facing cosine on the full opacity applies; below it the opacity falls linearly toward `edgeOpacity` at the silhouette. Outside warns, used as is (2 keeps every sample below full opacity)"},
    {"Blended Key", "blendedKey", nullptr, Form::key, Unit::none, 0, false, 0, 0, false, &SavedFields::blendedKey, {}, nullptr, nullptr, -1, nullptr,
     nullptr,
     "the scratch key of dynamic morph: the plug-in overwrites it at every frame, so it has no effect, except in the old layout (`version` below 200), where it is the one key. `preset to-json` writes it so that a round trip keeps every byte"},
    {"Dynamic Morph", "dynamicMorph", "Dynamic Morph", Form::flag, Unit::none, 1, false, 0, 1, true, &SavedFields::dynamicMorph, {}, nullptr, nullptr, -1, nullptr,
     nullptr,
     "how keys blend: `true` moves the points from one key to the next, `false` cross-fades the finished tables; other numbers warn and count as `true`"},
};
// clang-format on

// The storage of field and whether it is per channel, from its member.
constexpr Storage storageOf(const SettingField &field) {
    return std::visit(
        []<class T>(T SavedFields::*) {
            using Value = std::remove_all_extents_t<T>;
            if constexpr (std::is_same_v<Value, uint8_t>)
                return Storage::uint8;
            else if constexpr (std::is_same_v<Value, int32_t>)
                return Storage::int32;
            else if constexpr (std::is_same_v<Value, double>)
                return Storage::float64;
            else
                return Storage::morphKey;
        },
        field.member);
}
constexpr bool perChannel(const SettingField &field) {
    return std::visit([]<class T>(T SavedFields::*) { return std::is_array_v<T>; }, field.member);
}

// visit(value) with the value of field in fields (channel's, for a
// per-channel field) as a reference of the field's own type.
template <class Fields, class Visit>
constexpr decltype(auto) withValue(const SettingField &field, Fields &fields, int channel,
                                   Visit &&visit) {
    return std::visit(
        [&](auto member) -> decltype(auto) {
            auto &value = fields.*member;
            if constexpr (std::is_array_v<std::remove_reference_t<decltype(value)>>)
                return visit(value[channel]);
            else
                return visit(value);
        },
        field.member);
}

// The field whose JSON key is key; a key that is not there fails to compile.
consteval const SettingField &settingField(std::string_view key) {
    for (const SettingField &field : settingFields)
        if (key == field.key) return field;
    throw "no setting has this key";
}

// The JSON field names of the per-channel envelopes, by EnvelopeGroup.
inline constexpr auto channelEnvelopeKeys = [] {
    std::array<const char *, groupMorph> keys{};
    for (const SettingField &field : settingFields)
        if (field.envelopeGroup >= 0)
            keys[static_cast<std::size_t>(field.envelopeGroup)] = field.envelopeKey;
    return keys;
}();

} // namespace tintaro
