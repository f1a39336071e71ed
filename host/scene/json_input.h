// Reading hand-written JSON with errors that name the place: every value is
// reached through a JsonAt that knows its path ("surfaces[2].shader.mode").
#pragma once

#include <cstdint>
#include <initializer_list>
#include <new>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/errors/result.h"
#include "host/scene/vec3.h"

namespace tintaro::host {

using Json = nlohmann::ordered_json;

// A refusal of input: where (a JSON path, may be empty) and what is wrong.
class InputError : public std::runtime_error {
  public:
    InputError(std::string path, const std::string &problem)
        : std::runtime_error(problem), path_(std::move(path)) {}
    const std::string &path() const { return path_; }
    // The refusal as the Error of the file named file.
    Error at(std::string file) const { return Error{std::move(file), path_, what()}; }

  private:
    std::string path_;
};

// A JSON value and its path. Borrows the value; every accessor throws
// InputError naming the path when the value does not fit.
class JsonAt {
  public:
    JsonAt(const Json &value, std::string path) : value_(value), path_(std::move(path)) {}

    const Json &value() const { return value_; }
    const std::string &path() const { return path_; }
    [[noreturn]] void fail(const std::string &problem) const;

    bool has(std::string_view name) const;
    JsonAt field(std::string_view name) const; // must exist
    JsonAt item(std::size_t index) const;
    std::size_t size() const; // of an array
    // Refuses fields other than these, so a misspelt name is not silently ignored.
    void allowOnly(std::span<const std::string_view> names) const;
    void allowOnly(std::initializer_list<std::string_view> names) const {
        allowOnly(std::span<const std::string_view>(names.begin(), names.size()));
    }
    void expectObject() const;
    void expectArray(std::size_t minItems, std::size_t maxItems) const;

    double number() const;
    double number(double min, double max) const;
    int64_t integer(int64_t min, int64_t max) const;
    bool boolean() const;
    std::string string() const;
    Vec3 vec3() const;
    // An index into names (compared without case), or a whole number in
    // minInteger..maxInteger for a value that the names do not cover (no
    // numbers when minInteger > maxInteger).
    int64_t named(std::span<const char *const> names, const char *what, int64_t minInteger,
                  int64_t maxInteger) const;
    // true/false as 1/0, or a whole number in min..max.
    int64_t flag(int64_t min, int64_t max) const;

  private:
    const Json &value_;
    std::string path_;
};

// "MIN to MAX", as range errors and warnings spell a range of reals.
std::string rangeText(double min, double max);

// The edge of every reader of outside data: runs read and turns whatever it
// throws into the Error of the file named name, so no input ends the program.
template <class T, class Read> Result<T> readGuarded(const std::string &name, Read read) {
    try {
        return read();
    } catch (const InputError &e) {
        return e.at(name);
    } catch (const std::bad_alloc &) {
        return Error{name, "", "not enough memory to read it"};
    } catch (const std::exception &e) {
        return Error{name, "", std::string("cannot read it: ") + e.what()};
    }
}

// Objects and arrays may nest this deep; no scene or preset comes near it.
inline constexpr std::size_t maxJsonDepth = 64;

// Parses text as JSON. Checked before the document is built: syntax,
// numbers that fit a double, nesting up to maxJsonDepth, no key twice in one
// object and no NUL byte; each fault becomes an InputError naming the place.
Json parseJsonText(std::string_view text);

} // namespace tintaro::host
