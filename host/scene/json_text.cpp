/*
 * Lays out a JSON value as indented text. write first asks flat for the one-line form and keeps it
 * if it is short enough or the value is a record; otherwise it opens the value and calls itself
 * for each member, two spaces deeper.
 */
#include "host/scene/json_text.h"

namespace tintaro::host {
namespace {

constexpr std::size_t lineWidth = 100;

// value on one line, with a space after each comma and colon.
std::string flat(const Json &value) {
    if (!value.is_structured()) return value.dump();
    std::string out = value.is_object() ? "{" : "[";
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) out += ", ";
        // The key goes through a Json string so that it is quoted and escaped like any other.
        if (value.is_object()) out += Json(it.key()).dump() + ": ";
        out += flat(*it);
    }
    return out + (value.is_object() ? "}" : "]");
}

// A record of plain fields (a point, a channel, an envelope key) reads best on one line.
bool isRecord(const Json &value) {
    if (!value.is_object()) return false;
    // {"p": [1, 2]} is a record; {"p": [[1]]} is not.
    for (const Json &member : value) {
        if (member.is_object()) return false;
        if (member.is_array()) {
            for (const Json &item : member)
                if (item.is_structured()) return false;
        }
    }
    return true;
}

void write(const Json &value, std::size_t indent, std::string &out) {
    const std::string line = flat(value);
    // Records stay whole at any length. The width counts the indent and the value, not the key in
    // front or the comma behind.
    if (!value.is_structured() || value.empty() || isRecord(value) ||
        indent + line.size() <= lineWidth) {
        out += line;
        return;
    }
    const std::string pad(indent + 2, ' ');
    out += value.is_object() ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        out += first ? "" : ",\n";
        first = false;
        out += pad;
        if (value.is_object()) out += Json(it.key()).dump() + ": ";
        write(*it, indent + 2, out);
    }
    out += '\n';
    out.append(indent, ' ');
    out += value.is_object() ? '}' : ']';
}

} // namespace

std::string readableJson(const Json &value) {
    std::string out;
    write(value, 0, out);
    return out + "\n";
}

} // namespace tintaro::host
