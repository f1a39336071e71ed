// The host's one way of reporting failure: a Result holds either the value or
// an Error that says which file, where in it, and what is wrong.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/fault.h"

namespace tintaro::host {

struct Error {
    std::string file;    // the file concerned; empty when none is
    std::string place;   // where in it, e.g. a JSON path; empty for the whole
    std::string message; // what is wrong
};

// "FILE: PLACE: MESSAGE", leaving out the parts that are empty, on one line:
// control characters are escaped (\n, \x1b), so input cannot split the line
// or reach the terminal, and so is every byte that is not UTF-8 (\xff).
std::string describe(const Error &error);

// The length of the UTF-8 sequence at the start of text (RFC 3629: no
// overlong forms, no surrogates, nothing past U+10FFFF), or 0 when its first
// byte starts none (or text is empty).
std::size_t utf8SequenceLength(std::string_view text);

// text escaped as in describe: what every line the host prints goes through.
std::string escapeControls(std::string_view text);

// text as valid UTF-8, for JSON: bytes that are not UTF-8 escaped as in
// describe, everything else (control characters too) left as it is.
std::string validUtf8(std::string_view text);

// Input quoted in a message: 'text', cut to about 40 characters ("...") so a
// hostile name keeps the message one short line.
std::string quotedInput(std::string_view text);

// An Error with only a message.
inline Error failure(std::string message) { return Error{{}, {}, std::move(message)}; }

// A fault of the file layer or the codec as an Error of file (none when
// empty): its message is base::describe(fault).
Error errorOf(const base::Fault &fault, std::string file = {});

template <class T> class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    T &value() & { return std::get<0>(state_); }
    const T &value() const & { return std::get<0>(state_); }
    T &&value() && { return std::get<0>(std::move(state_)); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    // The error; only when !ok().
    const Error &error() const { return std::get<1>(state_); }

  private:
    std::variant<T, Error> state_;
};

template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return error_; }

  private:
    Error error_;
    bool failed_ = false;
};

} // namespace tintaro::host
