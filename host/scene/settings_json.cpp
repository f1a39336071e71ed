/*
 * Converts settings to JSON and back, with the settings table driving the writer, the reader and
 * the lists of known names so that they stay in step. Reading starts from the default settings,
 * overwrites what the JSON gives, collects warnings for values outside their range and throws for
 * those that do not fit; checkSettings has the last word. settingsKeepingForm uses both
 * directions: it writes the settings before and after in full, carries the differences into the
 * JSON it was given and reads the result back as proof.
 */
#include "host/scene/settings_json.h"

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string_view>
#include <type_traits>

#include "core/settings_table.h"
#include "host/scene/names.h"
#include "host/scene/ranges.h"
#include "host/scene/settings_check.h"

namespace tintaro::host {
namespace {

// The one NaN pattern written as plain "nan". exactDouble and readExactDouble must share it, or a
// NaN would change its bits on the way through JSON.
constexpr uint64_t quietNanBits = 0x7ff8000000000000ULL;

// Remarks on values that are kept but lie outside the range the settings
// have in use; null when nobody listens.
using Warnings = std::vector<Error>;

void warnOutside(Warnings *warnings, const JsonAt &at, const std::string &value,
                 const std::string &range) {
    // The file stays empty because just the place is known here; settingsFromJsonText fills it in.
    if (warnings != nullptr)
        warnings->push_back(
            Error{{}, at.path(), value + " is outside " + range + " (kept as given)"});
}

std::string rangeText(const ranges::Whole &range) {
    return std::to_string(range.min) + " to " + std::to_string(range.max);
}

// A whole number stored in field. Outside what the field can hold is an
// error; outside range a warning, the value kept, so presets round-trip.
template <class Field>
void readWhole(const JsonAt &at, Field &field, const ranges::Whole &range, Warnings *warnings) {
    using T = std::remove_cvref_t<Field>;
    constexpr int64_t low = std::numeric_limits<T>::min(), high = std::numeric_limits<T>::max();
    // Read at full 64-bit width first, so that a number too large for the field is refused with
    // its own value in the message instead of wrapping in a cast.
    const int64_t v =
        at.integer(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    // For a uint8_t field with the range 0 to 100, 300 is refused here, while 200 passes and is
    // kept with a warning below.
    if (v < low || v > high) {
        std::string problem =
            "expected a whole number from " + rangeText(range) + ", got " + std::to_string(v);
        // The storage limits are added when they differ from the range; otherwise the message
        // would give the same two numbers twice.
        if (range.min != low || range.max != high)
            problem += ", which cannot be stored (" + rangeText({low, high}) + ")";
        at.fail(problem);
    }
    if (v < range.min || v > range.max)
        warnOutside(warnings, at, std::to_string(v), rangeText(range));
    field = static_cast<T>(v);
}

template <class Field> void readWhole(const JsonAt &at, Field &field) {
    using T = std::remove_cvref_t<Field>;
    // The range is the whole of the type, so the warning branch cannot be reached and no list is
    // needed.
    readWhole(at, field, {std::numeric_limits<T>::min(), std::numeric_limits<T>::max()}, nullptr);
}

template <class Field> void readFlag(const JsonAt &at, Field &field, Warnings *warnings) {
    using T = std::remove_cvref_t<Field>;
    // The limits are those of the type, not 0 and 1, so that a stored flag of 2, which flagJson
    // writes as a number, can be read again with a warning.
    field = static_cast<T>(at.flag(std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    if (field != 0 && field != 1)
        warnOutside(warnings, at, std::to_string(field), "true, false, 0 or 1");
}

// A name from table (any case), or its number 0..size-1; other numbers that
// the field can hold are kept with a warning.
template <class Field>
void readNamed(const JsonAt &at, std::span<const char *const> table, const char *what, Field &field,
               Warnings *warnings) {
    using T = std::remove_cvref_t<Field>;
    if (at.value().is_number_integer()) {
        // With a table of 4 names, 0 to 3 are taken quietly, and 7 is kept with a warning if the
        // field can hold it. This is the counterpart of nameOr, which writes numbers the table
        // does not cover.
        readWhole(at, field, {0, static_cast<int64_t>(table.size()) - 1}, warnings);
        return;
    }
    // The number limits 1 and 0 form an empty range, since whole numbers were dealt with above and
    // a name is what remains.
    field = static_cast<T>(at.named(table, what, 1, 0));
}

// A double, every value kept; a warning when it is not within min..max.
double readReal(const JsonAt &at, const ranges::Real &range, Warnings *warnings) {
    const double v = readExactDouble(at);
    // Written as a negated test so that NaN, which fails both comparisons, is warned about too;
    // testing for v below min or above max would let it pass silently.
    if (!(v >= range.min && v <= range.max))
        warnOutside(warnings, at, exactDouble(v).dump(), host::rangeText(range.min, range.max));
    return v;
}

// A name for values the table covers, the plain number otherwise.
Json nameOr(std::span<const char *const> table, int64_t value) {
    if (value >= 0 && value < static_cast<int64_t>(table.size()))
        return table[static_cast<std::size_t>(value)];
    return value;
}

Json flagJson(int64_t value) {
    // Any other value stays a number, because turning 2 into true would read back as 1.
    if (value == 0 || value == 1) return value == 1;
    return value;
}

// ---- morph keys ----

const char *spectrumName(int s) {
    // Spectra are numbered with the channels first and the alpha spectra after them, so s equal to
    // channelCount gives the first alpha name.
    return s < channelCount ? names::channels[s] : names::alphaSpectra[s - channelCount];
}

Json pointToJson(const MorphKey &key, int s, int j) {
    const uint8_t *c = key.colors[s][j];
    Json point = Json::object();
    point["position"] = key.positions[s][j];
    // Three equal components shorten to one "value": 7, 7, 7 becomes 7. Spectrum 0 is written as
    // "color" even when grey; readPoint takes either spelling for every spectrum.
    if (s > 0 && c[0] == c[1] && c[1] == c[2])
        point["value"] = c[0];
    else
        point["color"] = Json::array({c[0], c[1], c[2]});
    point["active"] = flagJson(key.active[s][j]);
    return point;
}

Json keyToJson(const MorphKey &key) {
    Json out = Json::object();
    for (int s = 0; s < spectrumCount; ++s) {
        Json points = Json::array();
        for (int j = 0; j < pointCount; ++j)
            points.push_back(pointToJson(key, s, j));
        out[spectrumName(s)] = std::move(points);
    }
    return out;
}

void readPoint(const JsonAt &at, MorphKey &key, int s, int j, Warnings *w) {
    at.allowOnly({"position", "color", "value", "active"});
    if (at.has("position"))
        readWhole(at.field("position"), key.positions[s][j], ranges::position, w);
    // Both would set the same three components, so giving both is refused rather than letting one
    // win by reading order.
    if (at.has("color") && at.has("value")) at.fail("give either color or value, not both");
    if (at.has("color")) {
        const JsonAt color = at.field("color");
        color.expectArray(3, 3);
        for (int k = 0; k < 3; ++k)
            readWhole(color.item(static_cast<std::size_t>(k)), key.colors[s][j][k]);
    }
    if (at.has("value")) {
        // The number is read once into a byte, so it is checked once, and then copied to all three
        // components. This reverses the short form of pointToJson.
        uint8_t v = 0;
        readWhole(at.field("value"), v);
        for (int k = 0; k < 3; ++k)
            key.colors[s][j][k] = v;
    }
    key.active[s][j] = 1; // a listed point is active unless it says otherwise
    if (at.has("active")) readFlag(at.field("active"), key.active[s][j], w);
}

// Points listed replace the spectrum; points not listed keep their place and
// colour from the base key but are inactive.
void readSpectrum(const JsonAt &at, MorphKey &key, int s, Warnings *w) {
    at.expectArray(0, pointCount);
    // Clearing must come before the points are read, because readPoint switches its point on
    // again. With three points listed, 0 to 2 end up active unless they say otherwise; an empty
    // list turns the whole spectrum off.
    for (int j = 0; j < pointCount; ++j)
        key.active[s][j] = 0;
    for (std::size_t j = 0; j < at.size(); ++j)
        readPoint(at.item(j), key, s, static_cast<int>(j), w);
}

MorphKey keyFromJson(const JsonAt &at, const MorphKey &base, Warnings *w) {
    at.expectObject();
    // Starting from a copy means that a spectrum the JSON does not name keeps the base key's
    // points, active flags included.
    MorphKey key = base;
    for (const auto &[name, unused] : at.value().items()) {
        int found = -1;
        for (int s = 0; s < spectrumCount; ++s)
            found = name == spectrumName(s) ? s : found;
        // No match is an error and not skipped, so a misspelt spectrum cannot silently leave the
        // base points in place.
        if (found < 0)
            at.fail("unknown spectrum " + quotedInput(name) +
                    " (known: color, luminosity, ..., colorAlpha, ...)");
        readSpectrum(at.field(name), key, found, w);
    }
    return key;
}

// ---- envelopes ----

Json envelopeToJson(const EnvelopeData &envelope) {
    Json out = Json::object();
    out["pre"] = nameOr(names::behaviours, envelope.envWord1);
    out["post"] = nameOr(names::behaviours, envelope.envWord2);
    out["reserved"] = envelope.envWord3;
    Json keys = Json::array();
    for (const EnvelopeKeyData &k : envelope.keys) {
        Json key = Json::object();
        key["time"] = exactDouble(k.keyReal1);
        key["value"] = exactDouble(k.keyReal2);
        key["tension"] = exactDouble(k.keyReal3);
        key["continuity"] = exactDouble(k.keyReal4);
        // The word numbers do not follow the JSON order: bias is keyWord2 and shape is keyWord1.
        // envelopeKeyFromJson must keep the same pairing.
        key["bias"] = k.keyWord2;
        key["shape"] = nameOr(names::shapes, k.keyWord1);
        keys.push_back(std::move(key));
    }
    out["keys"] = std::move(keys);
    return out;
}

EnvelopeKeyData envelopeKeyFromJson(const JsonAt &at, Warnings *w) {
    at.allowOnly({"time", "value", "tension", "continuity", "bias", "shape"});
    // Zeroed, so tension, continuity, bias and shape read as 0 when left out.
    EnvelopeKeyData key{};
    key.keyReal1 = readExactDouble(at.field("time"));
    key.keyReal2 = readExactDouble(at.field("value"));
    if (at.has("tension")) key.keyReal3 = readReal(at.field("tension"), ranges::tension, w);
    if (at.has("continuity"))
        key.keyReal4 = readReal(at.field("continuity"), ranges::continuity, w);
    if (at.has("bias")) readWhole(at.field("bias"), key.keyWord2, ranges::bias, w);
    if (at.has("shape")) readNamed(at.field("shape"), names::shapes, "key shape", key.keyWord1, w);
    // readExactDouble accepts "inf" and "nan", which an envelope key may not hold. Testing here
    // lets the refusal carry the JSON path of the key itself.
    if (const std::string problem = keyProblem(key); !problem.empty()) at.fail(problem);
    return key;
}

EnvelopeData envelopeFromJson(const JsonAt &at, Warnings *w) {
    at.allowOnly({"pre", "post", "reserved", "keys"});
    EnvelopeData envelope{};
    if (at.has("pre"))
        readNamed(at.field("pre"), names::behaviours, "envelope behaviour", envelope.envWord1, w);
    if (at.has("post"))
        readNamed(at.field("post"), names::behaviours, "envelope behaviour", envelope.envWord2, w);
    if (at.has("reserved")) readWhole(at.field("reserved"), envelope.envWord3);
    const JsonAt keys = at.field("keys");
    // The length is tested before any key is converted. Two keys at one time are not noticed here;
    // checkSettings finds them once all settings are read.
    keys.expectArray(0, maxEnvelopeKeys);
    for (std::size_t i = 0; i < keys.size(); ++i)
        envelope.keys.push_back(envelopeKeyFromJson(keys.item(i), w));
    return envelope;
}

// ---- the fields of the settings table ----

// The field's value as JSON: its name for a named field, true or false for
// a flag that holds 0 or 1, the number otherwise.
Json fieldToJson(const SettingField &field, const SavedFields &s, int channel) {
    // The lambda is compiled for each type a field can have, so the split by type must be made
    // with if constexpr: a morph key would not compile in the number branches. The form then
    // decides how a whole number is spelled.
    return withValue(field, s, channel, [&](const auto &value) -> Json {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, MorphKey>) {
            return keyToJson(value);
        } else if constexpr (std::is_same_v<T, double>) {
            return exactDouble(value);
        } else {
            if (field.form == Form::named) return nameOr(field.names, value);
            if (field.form == Form::flag) return flagJson(value);
            return value;
        }
    });
}

// The field from at into s, as its form reads it; outside its range warns
// when the field says so.
void readField(const JsonAt &at, const SettingField &field, SavedFields &s, int channel,
               Warnings *w) {
    withValue(field, s, channel, [&](auto &value) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, MorphKey>) {
            // The value is its own base, so spectra left out keep what s already holds, which is
            // the default when called from settingsFromJson.
            value = keyFromJson(at, value, w);
        } else if constexpr (std::is_same_v<T, double>) {
            value = readReal(at, {field.min, field.max}, w);
        } else if (field.form == Form::named) {
            readNamed(at, field.names, field.noun, value, w);
        } else if (field.form == Form::flag) {
            // Named fields and flags warn whatever field.warns says; that switch matters for plain
            // whole numbers alone.
            readFlag(at, value, w);
        } else if (field.warns) {
            readWhole(at, value, {static_cast<int64_t>(field.min), static_cast<int64_t>(field.max)},
                      w);
        } else {
            readWhole(at, value);
        }
    });
}

// The fields of the table that sit in a channel (perChannel) or not, in
// stored order; with morph keys or without.
template <class Each> void eachField(bool channel, bool keys, Each each) {
    for (const SettingField &field : settingFields)
        if (perChannel(field) == channel && (field.form == Form::key) == keys) each(field);
}

// ---- channels ----

Json channelToJson(const SettingsData &s, int i) {
    Json out = Json::object();
    out["target"] = names::channels[i];
    eachField(true, false,
              [&](const SettingField &field) { out[field.key] = fieldToJson(field, s, i); });
    // The groups below groupMorph have one envelope per channel. The morph envelope belongs to no
    // channel and is written by settingsToJson.
    for (int g = 0; g < groupMorph; ++g) {
        const auto &envelope = s.envelopes[envelopeSlotIndex(g, i)];
        if (envelope) out[names::channelEnvelopes[g]] = envelopeToJson(*envelope);
    }
    return out;
}

void readChannel(const JsonAt &at, SettingsData &s, int i, Warnings *w) {
    for (int g = 0; g < groupMorph; ++g) {
        const char *name = names::channelEnvelopes[g];
        if (at.has(name))
            s.envelopes[envelopeSlotIndex(g, i)] = envelopeFromJson(at.field(name), w);
    }
    eachField(true, false, [&](const SettingField &field) {
        if (at.has(field.key)) readField(at.field(field.key), field, s, i, w);
    });
}

// The field names of a channel: its target, its fields, its envelopes.
std::vector<std::string_view> channelFieldNames() {
    std::vector<std::string_view> known = {"target"};
    eachField(true, false, [&](const SettingField &field) { known.emplace_back(field.key); });
    known.insert(known.end(), names::channelEnvelopes.begin(), names::channelEnvelopes.end());
    return known;
}

// Channels are listed in target order, or in any order with "target".
void readChannels(const JsonAt &at, SettingsData &s, Warnings *w) {
    at.expectArray(0, channelCount);
    // Built on the first call and kept, since the table and the names do not change while the
    // program runs.
    static const std::vector<std::string_view> known = channelFieldNames();
    bool seen[channelCount] = {};
    for (std::size_t n = 0; n < at.size(); ++n) {
        const JsonAt channel = at.item(n);
        channel.allowOnly(known);
        // Without a target the entry's position counts. If entry 0 names channel 1 and entry 1 has
        // no target, both mean channel 1 and the second is refused.
        int target = static_cast<int>(n);
        if (channel.has("target"))
            target = static_cast<int>(
                channel.field("target").named(names::channels, "channel", 0, channelCount - 1));
        if (seen[target])
            channel.fail(std::string("channel '") + names::channels[target] + "' given twice");
        seen[target] = true;
        readChannel(channel, s, target, w);
    }
}

// The field names of the settings: the single fields, the channels, keys
// and morph envelope, then the morph key fields.
std::vector<std::string_view> settingsFieldNames() {
    std::vector<std::string_view> known;
    eachField(false, false, [&](const SettingField &field) { known.emplace_back(field.key); });
    // These three are not rows of the table. A name that settingsToJson writes by hand has to be
    // listed here as well, or settings would refuse their own output.
    known.insert(known.end(), {"channels", "keys", "morphEnvelope"});
    eachField(false, true, [&](const SettingField &field) { known.emplace_back(field.key); });
    return known;
}

// Declared ahead because changedFields and mergedValue call each other while they walk down the
// JSON.
Json mergedValue(const std::string &key, const Json &given, const Json &before, const Json &after);

// given with every field whose value differs between before and after set to after's.
Json changedFields(const Json &given, const Json &before, const Json &after) {
    Json out = given;
    // The walk follows after, so a field that after no longer has, such as a removed envelope,
    // stays in out. The read-back in settingsKeepingForm then differs and the full form is
    // returned.
    for (auto it = after.begin(); it != after.end(); ++it) {
        const Json *was = before.contains(it.key()) ? &before[it.key()] : nullptr;
        // The comparison is between the two full forms, not with given, whose spelling may differ:
        // a shape given as a number is no change when the full form has its name.
        if (was != nullptr && *was == *it) continue; // as given, or left out as it was
        // A changed field that was left out is added whole. Channels are the exception: they are
        // merged into an empty array below, so that just the changed channels appear.
        if (!out.contains(it.key()) && it.key() != "channels") {
            out[it.key()] = *it;
            continue;
        }
        const Json none = it.key() == "channels" ? Json::array() : Json();
        out[it.key()] = mergedValue(it.key(), out.contains(it.key()) ? out[it.key()] : none,
                                    was != nullptr ? *was : none, *it);
    }
    return out;
}

// The channel a given channel entry at position n sets: its target, or n; -1 for none.
int channelOf(const Json &entry, std::size_t n) {
    // An entry without a target stands for its position, the same rule as in readChannels; the two
    // must agree or changes would land in another channel.
    if (!entry.is_object() || !entry.contains("target")) return static_cast<int>(n);
    const Json &target = entry["target"];
    for (int i = 0; i < channelCount; ++i)
        if (target == channelKeys[i]) return i;
    return target.is_number_integer() ? target.get<int>() : -1;
}

Json mergedValue(const std::string &key, const Json &given, const Json &before, const Json &after) {
    if (key == "channels" && given.is_array() && before.is_array() && after.is_array() &&
        after.size() == static_cast<std::size_t>(channelCount)) {
        // Entries are matched by channel; a channel given nowhere gets an entry
        // of its target and its changed fields.
        Json out = given;
        for (std::size_t i = 0; i < after.size(); ++i) {
            const Json none = Json::object();
            const Json &was = i < before.size() ? before[i] : none;
            if (was == after[i]) continue;
            std::size_t n = 0;
            // The search runs over given and not out, so entries appended for earlier channels do
            // not shift the positions. It stops at given.size() when no entry sets channel i.
            while (n < given.size() && channelOf(given[n], n) != static_cast<int>(i))
                ++n;
            if (n < given.size() && given[n].is_object())
                out[n] = changedFields(given[n], was, after[i]);
            else
                out.push_back(changedFields({{"target", after[i]["target"]}}, was, after[i]));
        }
        return out;
    }
    if (given.is_object() && before.is_object() && after.is_object())
        return changedFields(given, before, after);
    // Elements are matched by position, which makes sense when all three lengths agree. If the
    // second of three envelope keys changes, the first and third keep their spelling. A spectrum
    // given with fewer than pointCount points fails this test and is replaced whole by after.
    if (given.is_array() && before.is_array() && after.is_array() &&
        given.size() == before.size() && before.size() == after.size()) {
        Json out = given;
        for (std::size_t i = 0; i < after.size(); ++i)
            if (before[i] != after[i])
                out[i] = mergedValue(std::string(), given[i], before[i], after[i]);
        return out;
    }
    return after;
}

} // namespace

Json settingsKeepingForm(const Json &given, const SettingsData &before, const SettingsData &after) {
    // The full form of after is both the fallback and the measure that the merged form is tested
    // against.
    Json full = settingsToJson(after);
    if (!given.is_object()) return full;
    Json kept = changedFields(given, settingsToJson(before), full);
    // Kept only when it reads back as after, field for field.
    try {
        // Comparing the written forms rather than the settings lets NaN match: exactDouble turns
        // it into text, whereas a NaN compared as a double never equals itself. A merged form that
        // is refused throws, and the full form is returned then too.
        if (settingsToJson(settingsFromJson(JsonAt(kept, ""))) == full) return kept;
    } catch (const std::exception &) {
    }
    return full;
}

Json exactDouble(double value) {
    if (std::isfinite(value)) return value;
    // JSON numbers cannot express infinities or NaN, so from here on the value becomes a string.
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    const auto bits = std::bit_cast<uint64_t>(value);
    if (bits == quietNanBits) return "nan";
    char text[32];
    // All 16 digits are written, zeros included, so a NaN with the bits 7ff8000000000001 becomes
    // "nan:0x7ff8000000000001" and keeps its payload.
    std::snprintf(text, sizeof text, "nan:0x%016" PRIx64, bits);
    return text;
}

double readExactDouble(const JsonAt &at) {
    if (at.value().is_number()) return at.value().get<double>();
    if (!at.value().is_string()) at.fail("expected a number");
    const std::string text = at.value().get<std::string>();
    if (text == "inf") return std::numeric_limits<double>::infinity();
    if (text == "-inf") return -std::numeric_limits<double>::infinity();
    if (text == "nan") return std::bit_cast<double>(quietNanBits);
    uint64_t bits = 0;
    int used = 0;
    // %n stores how many characters were used and is not counted in the result, hence the 1.
    // Comparing it with the length refuses trailing text, and the NaN test refuses bits of
    // ordinary numbers, such as 3ff0000000000000, which is 1.0.
    if (std::sscanf(text.c_str(), "nan:0x%16" SCNx64 "%n", &bits, &used) == 1 &&
        used == static_cast<int>(text.size()) && std::isnan(std::bit_cast<double>(bits))) {
        return std::bit_cast<double>(bits);
    }
    at.fail("expected a number, \"inf\", \"-inf\", \"nan\" or \"nan:0x<16 hex digits>\"");
}

Json settingsToJson(const SettingsData &s) {
    Json out = Json::object();
    eachField(false, false,
              [&](const SettingField &field) { out[field.key] = fieldToJson(field, s, 0); });
    Json channels = Json::array();
    // Every channel is written, in index order. mergedValue relies on this when it takes the
    // position in the full form as the channel number.
    for (int i = 0; i < channelCount; ++i)
        channels.push_back(channelToJson(s, i));
    out["channels"] = std::move(channels);
    Json keys = Json::array();
    for (const MorphKey &key : s.keys)
        keys.push_back(keyToJson(key));
    out["keys"] = std::move(keys);
    if (const auto &morph = s.envelopes[morphSlot]) out["morphEnvelope"] = envelopeToJson(*morph);
    eachField(false, true,
              [&](const SettingField &field) { out[field.key] = fieldToJson(field, s, 0); });
    return out;
}

SettingsData settingsFromJson(const JsonAt &at, std::vector<Error> *w) {
    static const std::vector<std::string_view> known = settingsFieldNames();
    at.allowOnly(known);
    SettingsData s = defaultSettings();
    // Each listed morph key starts from this one default key, not from the key before it or the
    // default key at the same position.
    const MorphKey baseKey = defaultMorphKey();
    const auto readSingle = [&](const SettingField &field) {
        if (at.has(field.key)) readField(at.field(field.key), field, s, 0, w);
    };
    eachField(false, false, readSingle);
    if (at.has("channels")) readChannels(at.field("channels"), s, w);
    if (at.has("keys")) {
        const JsonAt keys = at.field("keys");
        keys.expectArray(1, maxMorphKeys);
        // The default keys go first, so a given list replaces them and does not add to them. The
        // length test above guarantees that at least one key follows.
        s.keys.clear();
        for (std::size_t i = 0; i < keys.size(); ++i)
            s.keys.push_back(keyFromJson(keys.item(i), baseKey, w));
    }
    if (at.has("morphEnvelope"))
        s.envelopes[morphSlot] = envelopeFromJson(at.field("morphEnvelope"), w);
    eachField(false, true, readSingle);
    // What every reader of settings refuses, so from-json, to-json and render agree.
    if (const Result<void> checked = checkSettings(s); !checked) at.fail(checked.error().message);
    return s;
}

Result<SettingsData> settingsFromJsonText(std::string_view text, const std::string &name,
                                          std::vector<Error> *warnings) {
    return readGuarded<SettingsData>(name, [&] {
        const Json root = parseJsonText(text);
        // The list may already hold warnings from other files. If it has 3 entries on arrival,
        // naming starts at index 3 and the earlier ones keep their file.
        const std::size_t first = warnings != nullptr ? warnings->size() : 0;
        SettingsData settings = settingsFromJson(JsonAt(root, ""), warnings);
        if (warnings != nullptr)
            for (std::size_t i = first; i < warnings->size(); ++i)
                (*warnings)[i].file = name;
        return settings;
    });
}

} // namespace tintaro::host
