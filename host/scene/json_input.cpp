#include "host/scene/json_input.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

namespace tintaro::host {
namespace {

// A value as a message quotes it: scalars as written, structures by kind,
// long strings cut, so a message stays one short line.
std::string shortText(const Json &value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    std::string text = value.dump();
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
    const std::string childPath =
        path_.empty() ? std::string(name) : path_ + "." + std::string(name);
    const auto found = value_.find(name);
    if (found == value_.end()) throw InputError(childPath, "missing");
    return JsonAt(*found, childPath);
}

JsonAt JsonAt::item(std::size_t index) const {
    return JsonAt(value_.at(index), path_ + "[" + std::to_string(index) + "]");
}

std::size_t JsonAt::size() const {
    if (!value_.is_array()) fail("expected an array");
    return value_.size();
}

void JsonAt::allowOnly(std::initializer_list<std::string_view> names) const {
    expectObject();
    for (const auto &[key, unused] : value_.items()) {
        bool known = false;
        for (std::string_view name : names)
            known = known || key == name;
        if (!known) {
            std::string list;
            for (std::string_view name : names)
                list.append(list.empty() ? "" : ", ").append(name);
            fail("unknown field '" + key + "' (known: " + list + ")");
        }
    }
}

void JsonAt::expectObject() const {
    if (!value_.is_object()) fail("expected an object");
}

void JsonAt::expectArray(std::size_t minItems, std::size_t maxItems) const {
    const std::size_t n = size();
    if (n < minItems || n > maxItems) {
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

double JsonAt::number(double min, double max) const {
    const double v = number();
    if (!(v >= min && v <= max)) {
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", min, max);
        fail(std::string("expected a number from ") + range + ", got " + value_.dump());
    }
    return v;
}

int64_t JsonAt::integer(int64_t min, int64_t max) const {
    if (!value_.is_number_integer()) fail("expected a whole number, got " + shortText(value_));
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
    if (value_.is_boolean()) return value_.get<bool>() ? 1 : 0;
    if (!value_.is_number_integer()) fail("expected true, false or a whole number");
    return integer(min, max);
}

int64_t JsonAt::named(std::span<const char *const> names, const char *what, int64_t minInteger,
                      int64_t maxInteger) const {
    if (value_.is_number_integer() && minInteger <= maxInteger)
        return integer(minInteger, maxInteger);
    if (!value_.is_string()) fail(std::string("expected a ") + what + " name");
    const std::string text = value_.get<std::string>();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (strcasecmp(text.c_str(), names[i]) == 0) return static_cast<int64_t>(i);
    }
    std::string list;
    for (const char *name : names)
        list.append(list.empty() ? "" : ", ").append(name);
    fail(std::string("unknown ") + what + " '" + text + "' (expected one of " + list + ")");
}

Json parseJsonText(std::string_view text) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error &e) {
        // nlohmann's message starts "[json.exception.parse_error.101] parse error at line..."
        std::string message = e.what();
        const auto start = message.find("] ");
        throw InputError("", start == std::string::npos ? message : message.substr(start + 2));
    }
}

} // namespace tintaro::host
