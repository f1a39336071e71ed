#include "host/scene/json_text.h"

#include "host/errors/result.h"

namespace tintaro::host {

// DEL is valid in a JSON string but a control character on a terminal: it
// is written escaped too, as every other control character is.
std::string jsonString(std::string_view text) {
    std::string out = Json(validUtf8(text)).dump();
    for (std::size_t at = out.find('\x7f'); at != std::string::npos; at = out.find('\x7f', at))
        out.replace(at, 1, "\\u007f");
    return out;
}

namespace {

constexpr std::size_t lineWidth = 100;

// value on one line, with a space after each comma and colon. Stops early
// once out is longer than limit: such a line is broken anyway, and a large
// document is not written out flat once for every level.
void flat(const Json &value, std::size_t limit, std::string &out) {
    if (value.is_string()) {
        out += jsonString(value.get_ref<const std::string &>());
        return;
    }
    if (!value.is_structured()) {
        out += value.dump();
        return;
    }
    out += value.is_object() ? "{" : "[";
    for (auto it = value.begin(); it != value.end() && out.size() <= limit; ++it) {
        if (it != value.begin()) out += ", ";
        if (value.is_object()) out += jsonString(it.key()) + ": ";
        flat(*it, limit, out);
    }
    out += value.is_object() ? "}" : "]";
}

std::string flat(const Json &value, std::size_t limit = std::string::npos) {
    std::string out;
    flat(value, limit, out);
    return out;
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
    if (!value.is_structured() || value.empty() || isRecord(value)) {
        out += flat(value);
        return;
    }
    if (const std::string line = flat(value, lineWidth); indent + line.size() <= lineWidth) {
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
        if (value.is_object()) out += jsonString(it.key()) + ": ";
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

namespace tintaro::host {

Json validJson(Json value) {
    if (value.is_string()) {
        std::string &text = value.get_ref<std::string &>();
        text = validUtf8(text);
    } else if (value.is_array()) {
        for (Json &item : value)
            item = validJson(std::move(item));
    } else if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[validUtf8(it.key())] = validJson(std::move(it.value()));
        return out;
    }
    return value;
}

} // namespace tintaro::host
