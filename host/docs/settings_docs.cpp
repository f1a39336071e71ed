// tintaro-settings-docs: writes the parts of the scene schema and of the
// scene reference that the settings table describes, so that they cannot
// drift from it. Reads the checked-in docs/scene.schema.json and
// docs/scenes.md, replaces the schema's settings, channel and key
// definitions and the reference's marked tables, and writes both to a folder.
//
// Usage: tintaro-settings-docs DOCS_DIR OUT_DIR
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/settings_table.h"
#include "host/files/atomic_file.h"
#include "host/scene/json_input.h"
#include "host/scene/text_file.h"

namespace tintaro::host {
namespace {

// ---- text ----

std::string joined(std::span<const char *const> names, const char *between) {
    // The separator goes before each name but the first, told by out still being empty: {"a", "b"}
    // with ", " gives "a, b".
    std::string out;
    for (const char *name : names)
        out.append(out.empty() ? "" : between).append(name);
    return out;
}

// Meant for text that people read: %g keeps six significant digits, so 0.5 stays "0.5" but 1000000
// becomes "1e+06". Values that a schema checks against go through jsonNumber instead.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A whole number as JSON writes it, so that 0 and 1 stay 0 and 1.
Json jsonNumber(double value) {
    // The bound lies just under 2^53, up to which a double holds each whole number exactly, and
    // keeps the cast within int64_t. 255.0 becomes 255, while 0.5 stays a real number, as do
    // infinities.
    if (value == std::floor(value) && std::fabs(value) < 9.0e15) return static_cast<int64_t>(value);
    return value;
}

// A pattern of the names in any case: "master" as [Mm][Aa][Ss][Tt][Ee][Rr].
std::string anyCasePattern(std::span<const char *const> names) {
    // Anchored at both ends so that only a whole name matches: {"add", "max"} gives
    // ^([Aa][Dd][Dd]|[Mm][Aa][Xx])$. Names go in unescaped, so they must hold no character that is
    // special in a regular expression.
    std::string out = "^(";
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += i == 0 ? "" : "|";
        for (const char *c = names[i]; *c != '\0'; ++c) {
            // The cast to unsigned char is needed because tolower and toupper are undefined for
            // negative values other than EOF. A character without case, such as a digit, is
            // written once and without brackets.
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
            out += lower == upper ? std::string(1, *c) : std::string{'[', upper, lower, ']'};
        }
    }
    return out + ")$";
}

// ---- the schema ----

// What a field's storage can hold: the reader refuses a number beyond it.
// A real field holds any double.
struct Storable {
    double min, max;
};
// field.member is a variant of pointers to members of SavedFields, so the range follows from the
// declared type and cannot disagree with it. Array extents are stripped first, as a setting kept
// as an array is judged by its element: a uint8_t array gives 0 to 255.
Storable storableOf(const SettingField &field) {
    return std::visit(
        [](auto member) -> Storable {
            using Member = std::remove_cvref_t<decltype(std::declval<SavedFields>().*member)>;
            using Value = std::remove_cvref_t<std::remove_all_extents_t<Member>>;
            if constexpr (std::is_integral_v<Value>)
                return {double(std::numeric_limits<Value>::min()),
                        double(std::numeric_limits<Value>::max())};
            else
                return {-HUGE_VAL, HUGE_VAL};
        },
        field.member);
}

Json wholeSchema(double min, double max) {
    return {{"type", "integer"}, {"minimum", jsonNumber(min)}, {"maximum", jsonNumber(max)}};
}

// The panel's range of a field whose reader keeps a value outside it with
// a warning: an annotation, so that the schema accepts what the reader reads.
void warnOutside(Json &out, double min, double max) {
    // Call it after the description is set, since it adds to what is there: "size" with 0 and 100
    // becomes "size; outside 0 to 100 kept with a warning". A description assigned later would
    // drop the note.
    out["x-warnOutside"] = Json::array({jsonNumber(min), jsonNumber(max)});
    std::string text = out.value("description", std::string());
    text += std::string(text.empty() ? "" : "; ") + "outside " + number(min) + " to " +
            number(max) + " kept with a warning";
    out["description"] = text;
}

// Accepts a name or its number. storableMax, not the count of names, bounds the number, so the
// caller decides whether a number without a name is refused or merely warned about. A null summary
// leaves the name undescribed.
Json namedSchema(std::span<const char *const> names, const char *summary, double storableMax) {
    Json name = {{"type", "string"}, {"pattern", anyCasePattern(names)}};
    if (summary != nullptr)
        name["description"] = std::string(summary) + " (any case): " + joined(names, ", ");
    Json out = Json::object();
    out["anyOf"] = Json::array({name, wholeSchema(0, storableMax)});
    return out;
}

// Two ranges meet here: what the storage holds becomes a hard limit of the schema, and what the
// panel offers becomes the warnOutside note. A byte field with a panel range of 0 to 100 accepts
// 200 with the note and refuses 300.
Json fieldSchema(const SettingField &field) {
    const Storable storable = storableOf(field);
    Json out = Json::object();
    switch (field.form) {
    case Form::whole:
        out = wholeSchema(storable.min, storable.max);
        if (field.summary != nullptr) out["description"] = field.summary;
        // Outside the panel's range a value is kept with a warning (below the
        // first full layout, the version reads the old one, with a warning).
        if (field.min != storable.min || field.max != storable.max)
            warnOutside(out, field.min, field.max);
        return out;
    case Form::flag:
        // A stored number other than 0 and 1 still passes the schema, up to what the field holds;
        // only the note marks it as outside.
        out["anyOf"] =
            Json::array({{{"type", "boolean"}}, wholeSchema(storable.min, storable.max)});
        out["description"] = "true, false, 0 or 1";
        warnOutside(out, 0, 1);
        return out;
    case Form::named:
        // With 12 names in a byte, numbers to 255 are accepted and those above 11 noted. The outer
        // description replaces none of the one namedSchema puts on the name. A named field needs a
        // summary and at least one name, as both are used here without a test.
        out = namedSchema(field.names, field.summary, storable.max);
        out["description"] = std::string(field.summary) + ": " + joined(field.names, ", ") +
                             " (any case), or its number 0 to " +
                             std::to_string(field.names.size() - 1);
        warnOutside(out, 0, double(field.names.size() - 1));
        return out;
    case Form::real:
        // JSON has no number for infinity or NaN, so they are written as strings; the form with 16
        // hexadecimal digits spells out the 64 bits of a particular NaN.
        out["anyOf"] = Json::array(
            {{{"type", "number"}},
             {{"type", "string"}, {"pattern", "^(inf|-inf|nan|nan:0x[0-9a-fA-F]{16})$"}}});
        if (field.summary != nullptr) out["description"] = field.summary;
        warnOutside(out, field.min, field.max);
        return out;
    case Form::key:
        return {{"$ref", "#/$defs/key"}};
    }
    return out;
}

Json refTo(const char *definition) { return {{"$ref", std::string("#/$defs/") + definition}}; }

// minItems is written only above 0, since 0 is what JSON Schema assumes without it.
Json arrayOf(const char *definition, int minItems, int maxItems) {
    Json out = {{"type", "array"}, {"items", refTo(definition)}};
    if (minItems > 0) out["minItems"] = minItems;
    out["maxItems"] = maxItems;
    return out;
}

// additionalProperties is false, so that a misspelt key is refused. In return, properties must
// name each key the object may have.
Json objectOf(Json properties) {
    return {
        {"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
}

// Fields in the order the settings JSON writes them: a record's single
// fields, its channels, keys and morph envelope, then its morph key fields.
Json settingsSchema() {
    // Together with channelSchema this places each field of the table once: single fields in the
    // first loop, key fields in the second, and per-channel ones over there. A new field in the
    // table needs no change here unless it brings a new form.
    Json properties = Json::object();
    for (const SettingField &field : settingFields)
        if (!perChannel(field) && field.form != Form::key)
            properties[field.key] = fieldSchema(field);
    properties["channels"] = arrayOf("channel", 0, channelCount);
    properties["keys"] = arrayOf("key", 1, maxMorphKeys);
    properties["morphEnvelope"] = refTo("envelope");
    for (const SettingField &field : settingFields)
        if (!perChannel(field) && field.form == Form::key)
            properties[field.key] = fieldSchema(field);
    return objectOf(std::move(properties));
}

Json channelSchema() {
    Json properties = Json::object();
    // Unlike a named field, target passes the last channel's number as the limit, so a number
    // beyond the channels is refused instead of noted. The null summary leaves the description to
    // the next statement.
    Json target = namedSchema(channelKeys, nullptr, channelCount - 1);
    target["description"] =
        "the channel set: a channel name (any case) or 0 to " + std::to_string(channelCount - 1);
    properties["target"] = std::move(target);
    for (const SettingField &field : settingFields)
        if (perChannel(field)) properties[field.key] = fieldSchema(field);
    for (const char *envelope : channelEnvelopeKeys)
        properties[envelope] = refTo("envelope");
    return objectOf(std::move(properties));
}

// A key holds one spectrum for each channel and each alpha name. The definition "spectrum", like
// "envelope" above, is only referred to: run does not write it, so the checked-in schema has to
// contain it.
Json keySchema() {
    Json properties = Json::object();
    for (const char *spectrum : channelKeys)
        properties[spectrum] = refTo("spectrum");
    for (const char *spectrum : alphaSpectrumKeys)
        properties[spectrum] = refTo("spectrum");
    return objectOf(std::move(properties));
}

// ---- the reference ----

std::string defaultText(const SettingField &field) {
    // Asked before the form, because such a field has no fixed default to print: it depends on the
    // channel.
    if (field.defaultOwnChannel) return "the target itself";
    switch (field.form) {
    case Form::flag:
        return field.defaultValue != 0 ? "`true`" : "`false`";
    case Form::named:
        // The default of a named field is an index into its names, so it has to be a whole number
        // below their count.
        return std::string("`") + field.names[static_cast<std::size_t>(field.defaultValue)] + "`";
    case Form::key:
        return "every point at 0, black and inactive";
    default:
        return number(field.defaultValue);
    }
}

// Describes what the panel offers, not what the storage holds, so the numbers match the
// warnOutside note of the schema. The unit is added to whole and real ranges only.
std::string rangeText(const SettingField &field) {
    const std::string unit = field.unit == Unit::percent        ? " (percent)"
                             : field.unit == Unit::facingCosine ? " (a facing cosine)"
                                                                : "";
    switch (field.form) {
    case Form::whole:
        // A field that never warns has no panel range worth printing, so its storage is named
        // instead.
        if (!field.warns) return "whole, stored as a 32-bit integer";
        return number(field.min) + " to " + number(field.max) + unit;
    case Form::real:
        return number(field.min) + " to " + number(field.max) + unit;
    case Form::flag:
        return "`true`, `false`, 0, 1";
    case Form::named:
        // Up to three names are listed with their numbers, as "`a` (0), `b` (1)". Four or more
        // would crowd the cell, so only the noun and the span appear: four names give "0 to 3".
        if (field.names.size() > 3)
            return std::string("a ") + field.noun + " name or 0 to " +
                   std::to_string(field.names.size() - 1);
        {
            std::string out;
            for (std::size_t i = 0; i < field.names.size(); ++i)
                out.append(i == 0 ? "" : ", ")
                    .append("`")
                    .append(field.names[i])
                    .append("` (" + std::to_string(i) + ")");
            return out;
        }
    case Form::key:
        return "a key";
    }
    return {};
}

// An empty cell becomes a single blank, so ("`x`", "", "a", "b") gives "| `x` | | a | b |". Cells
// go in unescaped, and a "|" inside one would split it.
std::string row(const std::string &field, const std::string &byDefault, const std::string &range,
                const std::string &meaning) {
    std::string out = "|";
    for (const std::string *cell : {&field, &byDefault, &range, &meaning})
        out.append(cell->empty() ? " |" : " " + *cell + " |");
    return out + "\n";
}

std::string fieldRow(const SettingField &field) {
    return row(std::string("`") + field.key + "`", defaultText(field), rangeText(field),
               field.meaning);
}

const char *const tableHead = "| Field | Default | Range | Meaning |\n|---|---|---|---|\n";

// Follows the order of settingsSchema: single fields, the three composite entries, then the key
// fields. The composite rows are written by hand because the settings table has no entry for them,
// so their limits come from the same constants the schema uses.
std::string settingsTable() {
    std::string out = tableHead;
    for (const SettingField &field : settingFields)
        if (!perChannel(field) && field.form != Form::key) out += fieldRow(field);
    out += row("`channels`", "", "up to " + std::to_string(channelCount),
               "the per-channel settings, below");
    out += row("`keys`", "one default key", "1 to " + std::to_string(maxMorphKeys) + " keys",
               "the morph keys, below");
    out += row("`morphEnvelope`", "none", "an envelope",
               "the morph position over time: 0 is key 0, 1 key 1, 1.5 halfway between keys 1 "
               "and 2; clamped to 0 .. number of keys − 1. Without it only key 0 is used");
    for (const SettingField &field : settingFields)
        if (!perChannel(field) && field.form == Form::key) out += fieldRow(field);
    return out;
}

std::string channelTable() {
    std::string out = tableHead;
    out += row("`target`", "its place in the list",
               "a channel name or 0 to " + std::to_string(channelCount - 1),
               "the channel this entry sets and changes");
    for (const SettingField &field : settingFields)
        if (perChannel(field)) out += fieldRow(field);
    // The envelopes share one row, since one sentence explains them all; their names are joined
    // into its first cell.
    std::string envelopes;
    for (const char *envelope : channelEnvelopeKeys)
        envelopes.append(envelopes.empty() ? "`" : ", `").append(envelope).append("`");
    out += row(envelopes, "none", "an envelope",
               "animate the setting of the same name: while present, the envelope's value at the "
               "frame's time replaces the static value, unclamped");
    return out;
}

// The modes in two columns of number and name.
std::string modeTable() {
    std::string out = "| Number | Name | | Number | Name |\n|---|---|---|---|---|\n";
    // Rounded up, so that an odd count leaves the gap in the right column: five modes give half =
    // 3 and the rows 0 and 3, 1 and 4, then 2 alone. The last row still writes its empty cells, to
    // keep the column count.
    const std::size_t half = (compositeModeKeys.size() + 1) / 2;
    for (std::size_t i = 0; i < half; ++i) {
        out += "| " + std::to_string(i) + " | `" + compositeModeKeys[i] + "` | |";
        const std::size_t j = i + half;
        out += j < compositeModeKeys.size()
                   ? " " + std::to_string(j) + " | `" + compositeModeKeys[j] + "` |\n"
                   : " | |\n";
    }
    return out;
}

// text with the part between "<!-- generated: NAME -->\n" and the next
// "<!-- end generated -->" replaced by table.
bool replaceMarked(std::string &text, const std::string &name, const std::string &table) {
    // The markers themselves stay in place, so the written file can be read and filled again. The
    // first marker of that name counts, and it must end its line. A missing marker returns false
    // with text unchanged. table should end in a newline, as the tables above do, so that the end
    // marker keeps its own line.
    const std::string begin = "<!-- generated: " + name + " -->\n", end = "<!-- end generated -->";
    const std::size_t from = text.find(begin);
    if (from == std::string::npos) return false;
    const std::size_t start = from + begin.size(), stop = text.find(end, start);
    if (stop == std::string::npos) return false;
    text.replace(start, stop - start, table);
    return true;
}

int fail(const Error &error) {
    std::fprintf(stderr, "tintaro-settings-docs: %s\n", describe(error).c_str());
    return 1;
}

// Both documents are read and completed in memory before the first write, so a missing definition
// or marker leaves the output folder untouched. For the same reason the two folders may be one.
int run(const std::filesystem::path &docs, const std::filesystem::path &out) {
    const Result<std::string> schemaText = readTextFile(docs / "scene.schema.json");
    if (!schemaText) return fail(schemaText.error());
    Result<std::string> reference = readTextFile(docs / "scenes.md");
    if (!reference) return fail(reference.error());

    Json schema = Json::parse(*schemaText);
    // A reference into schema, so the assignments below change the document that is written.
    // Parsing and at throw on malformed text or a missing definition; main catches that and ends
    // with 1.
    Json &definitions = schema.at("$defs");
    definitions.at("settings") = settingsSchema();
    definitions.at("channel") = channelSchema();
    definitions.at("key") = keySchema();
    // A point's position is stored in a byte; beyond the spectrum's end it is
    // kept with a warning.
    Json position = wholeSchema(0, 255);
    position["description"] = "place along the spectrum; 100 is table entry 255";
    warnOutside(position, 0, maxPosition);
    definitions.at("point").at("properties").at("position") = position;

    // Each name must match a "generated:" marker in scenes.md. A new table needs its marker there
    // first, or the run stops here.
    for (const auto &[name, table] :
         {std::pair{"settings", settingsTable()}, std::pair{"channels", channelTable()},
          std::pair{"modes", modeTable()}}) {
        if (!replaceMarked(*reference, name, table))
            return fail({"scenes.md", "", std::string("no marked table '") + name + "'"});
    }
    std::error_code ignored;
    // The error can be dropped because a folder that could not be made shows up at once as a
    // failed write, which is reported.
    std::filesystem::create_directories(out, ignored);
    if (Result<void> written =
            writeFile((out / "scene.schema.json").string(), schema.dump(2) + "\n");
        !written)
        return fail(written.error());
    if (Result<void> written = writeFile((out / "scenes.md").string(), *reference); !written)
        return fail(written.error());
    return 0;
}

} // namespace
} // namespace tintaro::host

// Ends with 2 for a wrong count of arguments and with 1 for a failure, whether run reported it or
// it arrived as an exception, so that a build step calling this tool sees it.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tintaro-settings-docs DOCS_DIR OUT_DIR\n");
        return 2;
    }
    try {
        return tintaro::host::run(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tintaro-settings-docs: %s\n", e.what());
        return 1;
    }
}
