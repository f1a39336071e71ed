// SVG gradients: the stops of a linearGradient or radialGradient, found by a
// small XML reader (no entities beyond the five and character references, no
// DOCTYPE subset), following href and xlink:href to the gradient that holds
// the stops, as Inkscape writes them.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "host/gradient/css_color.h"
#include "host/gradient/source.h"
#include "host/gradient/text_input.h"

namespace tintaro::host::gradient {

namespace {

// By the time a stop is stored in its gradient, readStop has clamped offset to 0..1 and
// gradients() has raised it to at least the offset of the stop before.
struct SvgStop {
    double offset = 0;
    Rgba color;
};

// An empty string means the attribute was absent or empty. stops stays empty for a gradient that
// only links to another one; holder() then follows href.
struct SvgGradient {
    std::string id, href, interpolation;
    std::size_t offset = 0; // of its start tag
    std::vector<SvgStop> stops;
};

struct Attribute {
    std::string name; // the local name (no prefix) but for xlink:href
    std::string value;
    // Where the value starts in the whole text, just after its quote, so that errors about a value
    // can point at it.
    std::size_t offset;
};

// Reads the text in one forward pass and collects gradients in found_, which is not cleared
// between calls, so a reader serves for one call of gradients(). It keeps a view of the text and a
// reference to the file name; both must outlive it.
class XmlReader {
  public:
    XmlReader(std::string_view text, const std::string &file) : text_(text), file_(file) {}

    Result<std::vector<SvgGradient>> gradients() {
        std::vector<std::string> open; // element names, outermost first
        // Pushed and popped together with open, so its back describes the direct parent. It holds
        // indices, not pointers, because found_ may move its elements when it grows.
        std::vector<int> gradientAt;   // index into found_ of each open element, or -1
        std::size_t i = 0;
        if (text_.starts_with("\xEF\xBB\xBF")) i = 3;
        while ((i = text_.find('<', i)) != std::string_view::npos) {
            const std::size_t tag = i;
            // Comments and CDATA sections are tested before the general "<!" case, which they
            // would also match; that case ends at the first '>', and markup inside a comment would
            // then be read as elements.
            if (text_.compare(i, 4, "<!--") == 0) {
                const std::size_t end = text_.find("-->", i + 4);
                if (end == std::string_view::npos) return error(tag, "a comment is not closed");
                i = end + 3;
                continue;
            }
            if (text_.compare(i, 9, "<![CDATA[") == 0) {
                const std::size_t end = text_.find("]]>", i + 9);
                if (end == std::string_view::npos)
                    return error(tag, "a CDATA section is not closed");
                i = end + 3;
                continue;
            }
            if (text_.compare(i, 2, "<?") == 0) {
                const std::size_t end = text_.find("?>", i + 2);
                if (end == std::string_view::npos)
                    return error(tag, "an XML declaration is not closed");
                i = end + 2;
                continue;
            }
            if (text_.compare(i, 2, "<!") == 0) {
                const std::size_t end = text_.find('>', i);
                if (end == std::string_view::npos) return error(tag, "a declaration is not closed");
                // In a DOCTYPE with an internal subset the '[' comes before the first '>' of its
                // declarations, so looking up to that '>' is enough to find it.
                if (text_.substr(i, end - i).find('[') != std::string_view::npos)
                    return error(tag, "a DOCTYPE with its own declarations (entities) is refused");
                i = end + 1;
                continue;
            }
            if (text_.compare(i, 2, "</") == 0) {
                const std::size_t end = text_.find('>', i);
                if (end == std::string_view::npos) return error(tag, "an end tag is not closed");
                std::string_view name = text_.substr(i + 2, end - i - 2);
                while (!name.empty() && isSpace(name.back()))
                    name.remove_suffix(1);
                // Names are compared with their prefix, so <svg:stop> needs </svg:stop>. The name
                // in the message is cut to 40 bytes to keep the error short.
                if (open.empty() || open.back() != name)
                    return error(tag, "the end tag </" + std::string(name.substr(0, 40)) +
                                          "> matches no open element");
                open.pop_back();
                gradientAt.pop_back();
                i = end + 1;
                continue;
            }
            // A start tag: its name, its attributes, and whether it closes itself.
            std::size_t k = i + 1;
            while (k < text_.size() && !isSpace(text_[k]) && text_[k] != '>' && text_[k] != '/')
                ++k;
            const std::string name(text_.substr(i + 1, k - i - 1));
            if (name.empty()) return error(tag, "a '<' starts no element");
            std::vector<Attribute> attributes;
            bool selfClosing = false;
            while (true) {
                while (k < text_.size() && isSpace(text_[k]))
                    ++k;
                if (k >= text_.size()) return error(tag, "a start tag is not closed");
                if (text_[k] == '>') break;
                // Steps onto the '>' so that k ends on it for both kinds of tag, which the i = k +
                // 1 below relies on. A '/' without a '>' behind it is read as the start of an
                // attribute name.
                if (text_[k] == '/' && k + 1 < text_.size() && text_[k + 1] == '>') {
                    selfClosing = true;
                    ++k;
                    break;
                }
                const std::size_t nameStart = k;
                while (k < text_.size() && text_[k] != '=' && !isSpace(text_[k]) && text_[k] != '>')
                    ++k;
                std::string attribute(text_.substr(nameStart, k - nameStart));
                while (k < text_.size() && isSpace(text_[k]))
                    ++k;
                if (k >= text_.size() || text_[k] != '=')
                    return error(nameStart, "an attribute has no value");
                ++k;
                while (k < text_.size() && isSpace(text_[k]))
                    ++k;
                if (k >= text_.size() || (text_[k] != '"' && text_[k] != '\''))
                    return error(k, "an attribute value is not quoted");
                const char quote = text_[k];
                const std::size_t valueStart = k + 1;
                // Only the quote that opened the value closes it, so the other kind of quote, or a
                // '>', may stand inside without ending the value or the tag.
                const std::size_t valueEnd = text_.find(quote, valueStart);
                if (valueEnd == std::string_view::npos)
                    return error(k, "an attribute value is not closed");
                Result<std::string> value =
                    decode(text_.substr(valueStart, valueEnd - valueStart), valueStart);
                if (!value) return value.error();
                // Other prefixes are dropped, so svg:offset is looked up as offset. Namespace
                // declarations keep theirs; otherwise xmlns:id would be taken for an id.
                if (attribute != "xlink:href")
                    if (const std::size_t colon = attribute.find(':');
                        colon != std::string::npos && attribute.compare(0, 6, "xmlns:") != 0)
                        attribute = attribute.substr(colon + 1);
                attributes.push_back({attribute, std::move(value).value(), valueStart});
                k = valueEnd + 1;
            }
            const std::string local =
                name.find(':') == std::string::npos ? name : name.substr(name.find(':') + 1);
            int index = -1;
            if (local == "linearGradient" || local == "radialGradient") {
                // maxStops bounds the number of gradients in a file as well as the stops of one
                // gradient.
                if (found_.size() >= maxStops) return error(tag, "too many gradients");
                SvgGradient g;
                g.offset = tag;
                for (const Attribute &a : attributes) {
                    if (a.name == "id") g.id = a.value;
                    if (a.name == "href" || a.name == "xlink:href") g.href = a.value;
                    if (a.name == "color-interpolation") g.interpolation = a.value;
                    if (a.name == "style")
                        if (std::optional<std::string> v =
                                styleValue(a.value, "color-interpolation"))
                            g.interpolation = *v;
                }
                found_.push_back(std::move(g));
                index = static_cast<int>(found_.size()) - 1;
            } else if (local == "stop" && !gradientAt.empty() && gradientAt.back() >= 0) {
                // The reference stays valid because nothing is added to found_ while it is in use.
                SvgGradient &g = found_[static_cast<std::size_t>(gradientAt.back())];
                if (g.stops.size() >= maxStops) return error(tag, "too many stops");
                Result<SvgStop> stop = readStop(attributes, tag);
                if (!stop) return stop.error();
                // Offsets are forced non-decreasing.
                if (!g.stops.empty()) stop->offset = std::max(stop->offset, g.stops.back().offset);
                g.stops.push_back(*stop);
            }
            i = k + 1;
            // A self-closing element gets no end tag, so pushing it would make the next end tag
            // mismatch. A self-closed gradient is still in found_, without stops.
            if (!selfClosing) {
                if (open.size() >= static_cast<std::size_t>(maxNesting))
                    return error(tag, "elements nested deeper than " + std::to_string(maxNesting));
                open.push_back(name);
                gradientAt.push_back(index);
            }
        }
        if (!open.empty())
            return error(text_.size(),
                         "the element <" + open.back().substr(0, 40) + "> is not closed");
        return found_;
    }

  private:
    Error error(std::size_t offset, std::string message) const {
        return errorAt(file_, text_, offset, std::move(message));
    }

    // Replaces entities and character references in an attribute value. base is the value's offset
    // in the whole text, so base + i is the place an error reports.
    Result<std::string> decode(std::string_view value, std::size_t base) const {
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] != '&') {
                if (value[i] == '<') return error(base + i, "a '<' inside an attribute value");
                out += value[i];
                continue;
            }
            const std::size_t end = value.find(';', i);
            // The limit leaves room for the longest reference needed, such as &#x10FFFF; with its
            // ';' 9 bytes after the '&', and keeps a stray '&' from pairing with a distant ';'.
            if (end == std::string_view::npos || end - i > 12)
                return error(base + i, "an '&' starts no entity");
            const std::string_view entity = value.substr(i + 1, end - i - 1);
            if (entity == "amp")
                out += '&';
            else if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.size() > 1 && entity[0] == '#') {
                const bool hex = entity[1] == 'x' || entity[1] == 'X';
                unsigned long code = 0;
                const std::string digits(entity.substr(hex ? 2 : 1));
                if (digits.empty()) return error(base + i, "an empty character reference");
                for (char c : digits) {
                    // A character that is no hex digit becomes 99 and fails in either base; a
                    // letter in a decimal reference gives 10 or more and fails as well.
                    const int d =
                        std::isxdigit(static_cast<unsigned char>(c))
                            ? (std::isdigit(static_cast<unsigned char>(c))
                                   ? c - '0'
                                   : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10))
                            : 99;
                    if (d >= (hex ? 16 : 10)) return error(base + i, "a bad character reference");
                    code = code * (hex ? 16 : 10) + static_cast<unsigned long>(d);
                    // Checked after each digit, so code cannot overflow however many digits
                    // follow. &#x41; goes 4, then 4 * 16 + 1 = 65, which is 'A'; &#233; ends at
                    // 233 and becomes '?'.
                    if (code > 0x10FFFF) return error(base + i, "a bad character reference");
                }
                // Colour and offset values are ASCII; anything else becomes '?'.
                out += code < 128 && code > 0 ? static_cast<char>(code) : '?';
            } else {
                return error(base + i,
                             "the entity '&" + std::string(entity) + ";' is not one of XML's five");
            }
            // Leaves i on the ';', which the loop's own increment then steps over.
            i = end;
        }
        return out;
    }

    // Finds key among the "name: value" items of a style attribute, trimming white space around
    // both parts. If key occurs more than once the last item wins; names are compared with case.
    // Without a match the result is empty.
    static std::optional<std::string> styleValue(std::string_view style, std::string_view key) {
        std::size_t i = 0;
        std::optional<std::string> found;
        while (i < style.size()) {
            std::size_t end = style.find(';', i);
            if (end == std::string_view::npos) end = style.size();
            std::string_view item = style.substr(i, end - i);
            // Moved on before the colon test, so that skipping an item without a colon cannot
            // repeat it forever.
            i = end + 1;
            const std::size_t colon = item.find(':');
            if (colon == std::string_view::npos) continue;
            std::string_view name = item.substr(0, colon), value = item.substr(colon + 1);
            while (!name.empty() && isSpace(name.front()))
                name.remove_prefix(1);
            while (!name.empty() && isSpace(name.back()))
                name.remove_suffix(1);
            while (!value.empty() && isSpace(value.front()))
                value.remove_prefix(1);
            while (!value.empty() && isSpace(value.back()))
                value.remove_suffix(1);
            if (name == key) found = std::string(value);
        }
        return found;
    }

    Result<SvgStop> readStop(const std::vector<Attribute> &attributes, std::size_t tag) const {
        std::optional<std::string> color, opacity, offset;
        // Places for error messages: the tag itself until a value is found, then the start of the
        // attribute the value came from, which for a style declaration is the start of the whole
        // style value.
        std::size_t colorAt = tag, opacityAt = tag, offsetAt = tag;
        for (const Attribute &a : attributes) {
            if (a.name == "offset") offset = a.value, offsetAt = a.offset;
            if (a.name == "stop-color") color = a.value, colorAt = a.offset;
            if (a.name == "stop-opacity") opacity = a.value, opacityAt = a.offset;
        }
        // The style attribute wins over the presentation attributes.
        for (const Attribute &a : attributes)
            if (a.name == "style") {
                if (auto v = styleValue(a.value, "stop-color")) color = v, colorAt = a.offset;
                if (auto v = styleValue(a.value, "stop-opacity")) opacity = v, opacityAt = a.offset;
            }
        SvgStop stop;
        if (offset) {
            std::string_view t = *offset;
            while (!t.empty() && isSpace(t.front()))
                t.remove_prefix(1);
            while (!t.empty() && isSpace(t.back()))
                t.remove_suffix(1);
            // "25%" gives 0.25 and "1.7" is clamped to 1. A lone "%" leaves an empty token, which
            // parseNumber refuses. A stop without an offset stays at 0.
            const bool percent = !t.empty() && t.back() == '%';
            const std::optional<double> n = parseNumber(percent ? t.substr(0, t.size() - 1) : t);
            if (!n)
                return error(offsetAt, "the offset " + quotedInput(*offset) +
                                           " is not a number or a percentage");
            stop.offset = std::clamp(percent ? *n / 100 : *n, 0.0, 1.0);
        }
        if (color) {
            std::string why;
            const std::optional<CssColor> c = parseCssColor(*color, why);
            if (!c) return error(colorAt, "stop-color: " + why);
            stop.color = c->rgba;
        } else {
            // A stop without a stop-color is opaque black, and stop-opacity below still applies to
            // it.
            stop.color = {0, 0, 0, 1};
        }
        if (opacity) {
            const std::optional<double> n = parseNumber(*opacity);
            if (!n)
                return error(opacityAt,
                             "stop-opacity " + quotedInput(*opacity) + " is not a number");
            // Multiplied, not assigned, so that an alpha in the colour itself counts too: alpha
            // 0.5 with stop-opacity 0.5 gives 0.25.
            stop.color.a *= std::clamp(*n, 0.0, 1.0);
        }
        return stop;
    }

    std::string_view text_;
    const std::string &file_;
    std::vector<SvgGradient> found_;
};

// The gradient that holds g's stops: g itself, or the one its href chain reaches.
Result<const SvgGradient *> holder(const std::vector<SvgGradient> &all, const SvgGradient &g,
                                   std::string_view text, const std::string &file) {
    // The result points into all, or is g itself, so the vector must stay alive and unchanged
    // while the pointer is used.
    const SvgGradient *at = &g;
    std::set<const SvgGradient *> seen{at};
    // step counts the links followed so far: maxHrefChain links are allowed, and needing one more
    // is an error. A gradient with stops of its own ends the search at once, even if it also has
    // an href.
    for (int step = 0; at->stops.empty(); ++step) {
        if (at->href.empty())
            return errorAt(file, text, at->offset,
                           "the gradient " + quotedInput(at->id) + " has no stops");
        if (step >= maxHrefChain)
            return errorAt(file, text, at->offset,
                           "more than " + std::to_string(maxHrefChain) +
                               " gradients linked in a row");
        if (at->href[0] != '#')
            return errorAt(file, text, at->offset, "an href to another file is not followed");
        const std::string target = at->href.substr(1);
        const auto next = std::find_if(all.begin(), all.end(),
                                       [&](const SvgGradient &x) { return x.id == target; });
        if (next == all.end())
            return errorAt(file, text, at->offset,
                           "the href " + quotedInput(at->href) + " names no gradient");
        // Compares addresses, so it also catches a chain that returns to a gradient in its middle,
        // not just to g.
        if (!seen.insert(&*next).second)
            return errorAt(file, text, at->offset,
                           "the href chain of " + quotedInput(g.id) + " loops");
        at = &*next;
    }
    return at;
}

} // namespace

// Parses all gradients, chooses one by id or because there is no other choice, finds the gradient
// holding its stops, and samples those. Errors about the choice carry no place in the file, while
// those from the reader and the href chain do.
Result<Source> readSvg(std::string_view text, const std::string &file, const ReadOptions &options) {
    if (isBinary(text)) return Error{file, "", "not an SVG file: the file holds binary data"};
    XmlReader reader(text, file);
    Result<std::vector<SvgGradient>> all = reader.gradients();
    if (!all) return all.error();
    if (all->empty()) return Error{file, "", "the file has no linearGradient or radialGradient"};
    const SvgGradient *chosen = nullptr;
    if (!options.id.empty()) {
        for (const SvgGradient &g : *all)
            if (g.id == options.id) chosen = &g;
        if (chosen == nullptr)
            return Error{file, "", "no gradient has the id " + quotedInput(options.id)};
    } else {
        // Inkscape's pairs (stops, and a gradient linking to them) count as one.
        std::map<const SvgGradient *, const SvgGradient *> holders;
        std::string ids;
        // Groups gradients by the one that holds their stops. With A holding stops and B linking
        // to A, both have holder A, so there is one group and no --id is needed. emplace keeps the
        // first entry, so the gradient that comes first in the file stands for its group.
        // Gradients whose chain fails are passed over.
        for (const SvgGradient &g : *all) {
            Result<const SvgGradient *> h = holder(*all, g, text, file);
            if (!h) continue;
            if (!holders.count(*h))
                ids += (ids.empty() ? "" : ", ") + (g.id.empty() ? std::string("(no id)") : g.id);
            holders.emplace(*h, &g);
        }
        // No chain reached any stops, so the first gradient's chain is followed again to report
        // its particular error. front() is valid because an empty list was turned away above.
        if (holders.empty()) {
            Result<const SvgGradient *> h = holder(*all, all->front(), text, file);
            return h ? Error{file, "", "no gradient has stops"} : h.error();
        }
        if (holders.size() > 1)
            return Error{file, "",
                         "the file has several gradients; choose one with --id (" + ids + ")"};
        chosen = holders.begin()->second;
    }
    // Needed on both paths: a gradient chosen by id has not had its href chain checked yet.
    Result<const SvgGradient *> h = holder(*all, *chosen, text, file);
    if (!h) return h.error();
    const SvgGradient &stopsOf = **h;
    const std::string interpolation =
        !chosen->interpolation.empty() ? chosen->interpolation : stopsOf.interpolation;
    const bool linearRgb = interpolation == "linearRGB";
    std::vector<Stop> stops;
    for (const SvgStop &s : stopsOf.stops)
        stops.push_back({s.offset, s.color});
    Source source;
    source.format = "svg";
    source.name = chosen->id;
    // Counted here because stops may be moved away at the end.
    source.stopCount = stops.size();
    if (linearRgb) {
        // Works on a copy so that stops keeps its sRGB colours. The colours are interpolated in
        // linear light and each sample is converted back, while alpha is interpolated as it is.
        std::vector<Stop> linear = stops;
        for (Stop &s : linear)
            s.color = {srgbToLinear(s.color.r), srgbToLinear(s.color.g), srgbToLinear(s.color.b),
                       s.color.a};
        source.samples = sampleLinear(linear);
        for (Rgba &c : source.samples)
            c = {linearToSrgb(c.r), linearToSrgb(c.g), linearToSrgb(c.b), c.a};
    } else {
        source.samples = sampleLinear(stops);
    }
    // Two stops at one offset, as in 0, 0.5, 0.5, 1, make this false: the colour jumps there. A
    // single stop leaves it true.
    bool increasing = true;
    for (std::size_t i = 1; i < stops.size(); ++i)
        increasing = increasing && stops[i].position > stops[i - 1].position;
    // The stops are passed on only where straight sRGB interpolation between them describes the
    // gradient. Blending in linearRGB gives curves in sRGB, so there the samples alone carry the
    // result.
    if (increasing && !linearRgb)
        source.linearStops = std::move(stops);
    else if (!increasing)
        source.dropped.push_back("hard edges, approximated by steep slopes");
    return source;
}

} // namespace tintaro::host::gradient
