/*
 * Parses JSON text and reads typed values out of it, with a path attached to each fault.
 * parseJsonText goes over the text twice: JsonChecker first throws on whatever the document must
 * not hold, then the library builds the tree. Readers descend from the root with field and item,
 * each extending the path, and finish in an accessor such as number or named that checks type and
 * range before converting. The handles borrow the tree, so it must outlive them.
 */
#include "host/scene/json_input.h"

#include <cmath>
#include <cstdio>
#include <strings.h>
#include <unordered_set>
#include <vector>

namespace tintaro::host {
namespace {

// A value as a message quotes it: scalars as written, structures by kind,
// long strings cut, so a message stays one short line.
std::string shortText(const Json &value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    std::string text = value.dump();
    // A text of 41 bytes or more becomes its first 37 plus three dots, so the result never exceeds
    // 40.
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

} // namespace

void JsonAt::fail(const std::string &problem) const { throw InputError(path_, problem); }

bool JsonAt::has(std::string_view name) const {
    return value_.is_object() && value_.contains(name);
}

JsonAt JsonAt::field(std::string_view name) const {
    expectObject();
    // The root's path is empty, so its members get no leading dot: "camera", then "camera.fov".
    // The path is built before the lookup so that "missing" names the absent member, not its
    // parent.
    const std::string childPath =
        path_.empty() ? std::string(name) : path_ + "." + std::string(name);
    const auto found = value_.find(name);
    if (found == value_.end()) throw InputError(childPath, "missing");
    return JsonAt(*found, childPath);
}

JsonAt JsonAt::item(std::size_t index) const {
    // An index past the end throws the library's own exception, which carries no path, so callers
    // check the length with size or expectArray first.
    return JsonAt(value_.at(index), path_ + "[" + std::to_string(index) + "]");
}

std::size_t JsonAt::size() const {
    if (!value_.is_array()) fail("expected an array");
    return value_.size();
}

void JsonAt::allowOnly(std::span<const std::string_view> names) const {
    expectObject();
    // Stops at the first unknown key. The ordered Json type keeps document order, so that is the
    // first one in the text. Names that are absent are not reported here; field does that.
    for (const auto &[key, unused] : value_.items()) {
        bool known = false;
        for (std::string_view name : names)
            known = known || key == name;
        if (!known) {
            std::string list;
            for (std::string_view name : names)
                list.append(list.empty() ? "" : ", ").append(name);
            fail("unknown field " + quotedInput(key) + " (known: " + list + ")");
        }
    }
}

void JsonAt::expectObject() const {
    if (!value_.is_object()) fail("expected an object");
}

void JsonAt::expectArray(std::size_t minItems, std::size_t maxItems) const {
    // size refuses anything but an array, so the count below is of items.
    const std::size_t n = size();
    if (n < minItems || n > maxItems) {
        // A fixed count gets the shorter wording: expectArray(3, 3) on two items says "expected 3
        // items, got 2", while expectArray(1, 16) on none says "expected 1 to 16 items, got 0".
        fail(minItems == maxItems
                 ? "expected " + std::to_string(minItems) + " items, got " + std::to_string(n)
                 : "expected " + std::to_string(minItems) + " to " + std::to_string(maxItems) +
                       " items, got " + std::to_string(n));
    }
}

double JsonAt::number() const {
    if (!value_.is_number()) fail("expected a number");
    return value_.get<double>();
}

std::string rangeText(double min, double max) {
    char range[64];
    // %g gives at most six significant digits, so 1e6 shows as 1e+06, and two such numbers fit the
    // buffer easily.
    std::snprintf(range, sizeof range, "%g to %g", min, max);
    return range;
}

double JsonAt::number(double min, double max) const {
    const double v = number();
    // Both ends are allowed. The test is negated so that a NaN, which fails every comparison, is
    // refused too.
    if (!(v >= min && v <= max))
        fail("expected a number from " + rangeText(min, max) + ", got " + value_.dump());
    return v;
}

int64_t JsonAt::integer(int64_t min, int64_t max) const {
    // The test is on how the number was written: 2.0 and 1e2 are stored as floating point and
    // refused, although their values are whole.
    if (!value_.is_number_integer()) fail("expected a whole number, got " + shortText(value_));
    // Values above INT64_MAX are held unsigned and would wrap in the conversion below:
    // 18446744073709551615 would become -1 and might then pass the range test.
    if (value_.is_number_unsigned() && value_.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        fail("number out of range");
    const int64_t v = value_.get<int64_t>();
    if (v < min || v > max) {
        fail("expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
             ", got " + std::to_string(v));
    }
    return v;
}

bool JsonAt::boolean() const {
    if (!value_.is_boolean()) fail("expected true or false");
    return value_.get<bool>();
}

std::string JsonAt::string() const {
    if (!value_.is_string()) fail("expected a string");
    return value_.get<std::string>();
}

Vec3 JsonAt::vec3() const {
    expectArray(3, 3);
    return {item(0).number(), item(1).number(), item(2).number()};
}

int64_t JsonAt::flag(int64_t min, int64_t max) const {
    // A boolean skips the range, so true gives 1 whatever min and max are.
    if (value_.is_boolean()) return value_.get<bool>() ? 1 : 0;
    if (!value_.is_number_integer()) fail("expected true, false or a whole number");
    return integer(min, max);
}

int64_t JsonAt::named(std::span<const char *const> names, const char *what, int64_t minInteger,
                      int64_t maxInteger) const {
    // An empty range such as 1 to 0 turns numbers off; a number then falls through to the string
    // check and is refused there.
    if (value_.is_number_integer() && minInteger <= maxInteger)
        return integer(minInteger, maxInteger);
    if (!value_.is_string()) fail(std::string("expected a ") + what + " name");
    const std::string text = value_.get<std::string>();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The position in names is the result, so the order of a name table is part of its
        // meaning. "Sphere" matches "sphere" at 0.
        if (strcasecmp(text.c_str(), names[i]) == 0) return static_cast<int64_t>(i);
    }
    std::string list;
    for (const char *name : names)
        list.append(list.empty() ? "" : ", ").append(name);
    fail(std::string("unknown ") + what + " " + quotedInput(text) + " (expected one of " + list +
         ")");
}

namespace {

// Where the reader is in the document, for messages.
struct Level {
    // Chooses the path step for this level: key for an object, index for an array.
    bool object = false;
    std::size_t index = 0; // of the next array item
    std::string key;       // of the current member
    // Kept per level, so a nested or neighbouring object may use the same names again.
    std::unordered_set<std::string> keys;
};

// A pass over the text that builds nothing: it refuses what the document
// must not hold before any memory is spent on it.
class JsonChecker : public nlohmann::json_sax<Json> {
  public:
    explicit JsonChecker(std::string_view text) : text_(text) {}

    // The handlers return true to keep the scan going; a refusal leaves by exception instead.
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t &) override { return value(); }
    bool string(string_t &) override { return value(); }
    bool binary(binary_t &) override { return value(); }
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t &name) override {
        Level &level = levels_.back();
        // Set before the duplicate test so that path names the repeated key itself.
        level.key = name;
        if (!level.keys.insert(name).second)
            throw InputError(path(), "key " + quotedInput(name) + " given twice");
        return true;
    }
    bool parse_error(std::size_t position, const std::string &,
                     const nlohmann::detail::exception &e) override {
        std::string message = e.what();
        // The library quotes the number at the end of its message, so the text between the first
        // quote and the last character is the number: '1e999' gives 1e999.
        if (e.id == 406) { // a number beyond the range of a double
            const auto quote = message.find('\'');
            const std::string number = quote == std::string::npos
                                           ? ""
                                           : message.substr(quote + 1, message.size() - quote - 2);
            // The scanner has already passed the number, so searching backwards from its position
            // finds where the number starts.
            const std::size_t start = text_.rfind(number, position);
            throw InputError(path(), "number " + quotedInput(number) + " is too large (" +
                                         where(start == std::string_view::npos ? position : start) +
                                         ")");
        }
        // nlohmann's message starts "[json.exception.parse_error.101] parse error at line..."
        const auto start = message.find("] ");
        throw InputError("", start == std::string::npos ? message : message.substr(start + 2));
    }

  private:
    bool value() {
        // Counts a finished value in the enclosing array. While the third value of [1, [2, 3]] is
        // read, both levels stand at 1 and the path is [1][1].
        if (!levels_.empty() && !levels_.back().object) ++levels_.back().index;
        return true;
    }
    bool open(bool object) {
        // Tested before the push: 64 levels may be open, and opening the 65th is refused.
        if (levels_.size() >= maxJsonDepth)
            throw InputError(path(),
                             "nested deeper than " + std::to_string(maxJsonDepth) + " levels");
        levels_.push_back(Level{object, 0, {}, {}});
        return true;
    }
    bool close() {
        // The level goes first so that value counts the closed container in its parent, not in
        // itself.
        levels_.pop_back();
        return value();
    }
    // The path of the value being read, as JsonAt writes it.
    std::string path() const {
        std::string out;
        for (const Level &level : levels_) {
            if (level.object)
                out.append(out.empty() ? "" : ".").append(escapeControls(level.key.substr(0, 40)));
            else
                out.append("[").append(std::to_string(level.index)).append("]");
        }
        return out;
    }
    // "line L, column C" of the byte at offset.
    std::string where(std::size_t offset) const {
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
            if (text_[i] == '\n')
                ++line, column = 1;
            else
                ++column;
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

    std::string_view text_;
    std::vector<Level> levels_;
};

} // namespace

Json parseJsonText(std::string_view text) {
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        throw InputError("",
                         "a NUL byte at byte " + std::to_string(nul) + " (text files hold none)");
    JsonChecker checker(text);
    // The result can be ignored because each fault the checker meets is thrown. This pass must
    // come first: the parse below would accept a repeated key without a word.
    Json::sax_parse(text, &checker);
    return Json::parse(text);
}

} // namespace tintaro::host
