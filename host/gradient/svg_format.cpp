// SVG gradients, read with pugixml (no DOCTYPE subset, no entities beyond
// XML's five and character references, nothing fetched): the stops of a
// linearGradient or radialGradient, following href and xlink:href to the
// gradient that holds them, as Inkscape writes them, and the colours as the
// gradient is drawn across the box of the object it paints.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <unordered_map>
#include <unordered_set>

#include "host/gradient/css_color.h"
#include "host/gradient/source.h"
#include "host/gradient/svg_paint.h"
#include "host/gradient/text_input.h"

namespace tintaro::host::gradient {

namespace {

using svg::Affine;
using svg::Geometry;
using svg::Point;
using svg::Spread;

// Declarations in a file are compared with these as exact strings, so they must stay character for
// character as documents write them.
constexpr std::string_view svgNamespace = "http://www.w3.org/2000/svg";
constexpr std::string_view xlinkNamespace = "http://www.w3.org/1999/xlink";

// A stop as readStop and element() leave it: offset lies in 0..1 and not below that of the stop
// before it, and color has stop-opacity already multiplied into its alpha.
struct SvgStop {
    double offset = 0;
    Rgba color;
};

// A decoded value with the place in the file where its raw text starts, so that a fault found much
// later, as in the geometry, can still be reported at that place.
struct Attribute {
    std::string value;
    std::size_t offset = 0;
};

// A gradient as written, before its link is followed: stops stays empty when another gradient
// holds them, and attributes has just what this element gives itself. Links are resolved after the
// whole file is read, which lets an href name a gradient further down.
struct SvgGradient {
    std::string id;
    std::optional<Attribute> href;
    bool radial = false;
    std::size_t offset = 0;                      // of its start tag
    std::map<std::string, Attribute> attributes; // geometry and color-interpolation
    std::vector<SvgStop> stops;
};

// An element that fills or strokes with a gradient: the box of its shape is
// the box the gradient is drawn across.
struct Painter {
    std::string gradient; // the id its url() names
    // A handle into the reader's document, usable only while the SvgReader that filled painters
    // exists.
    pugi::xml_node node;
};

// Returns a view into t, valid no longer than the text behind t. Text of spaces alone gives an
// empty view.
std::string_view trimmed(std::string_view t) {
    while (!t.empty() && isSpace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isSpace(t.back()))
        t.remove_suffix(1);
    return t;
}

// Splits the style at each ';' and each item at its first ':', so a value may hold further colons.
// The loop goes on after a match, so the last declaration of a key wins, as in CSS:
// "fill:red;fill:url(#a)" gives "url(#a)" for fill. A key that does not occur gives nullopt.
std::optional<std::string> styleValue(std::string_view style, std::string_view key) {
    std::size_t i = 0;
    std::optional<std::string> found;
    while (i < style.size()) {
        std::size_t end = style.find(';', i);
        if (end == std::string_view::npos) end = style.size();
        const std::string_view item = style.substr(i, end - i);
        // Moved on before the colon test, as the continue below would otherwise meet the same item
        // for ever.
        i = end + 1;
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        if (trimmed(item.substr(0, colon)) == key)
            found = std::string(trimmed(item.substr(colon + 1)));
    }
    return found;
}

// A number, or a percentage as a fraction.
std::optional<double> fraction(std::string_view text) {
    // Both "25%" and "0.25" give 0.25. Nothing is clamped here: "150%" gives 1.5, and readStop
    // brings it into 0..1.
    const std::string_view t = trimmed(text);
    const bool percent = !t.empty() && t.back() == '%';
    const std::optional<double> n = parseNumber(percent ? t.substr(0, t.size() - 1) : t);
    if (!n) return std::nullopt;
    return percent ? *n / 100 : *n;
}

// The id a paint's url(#id) names, or empty.
std::string paintTarget(std::string_view paint) {
    // For example "url('#g1') red" gives "g1": text after the closing bracket, such as a fallback
    // colour, is ignored. A plain colour, or a url that does not start with '#', gives the empty
    // string, which element() takes as no gradient.
    const std::string_view t = trimmed(paint);
    if (!t.starts_with("url(")) return "";
    const std::size_t close = t.find(')');
    if (close == std::string_view::npos) return "";
    std::string_view inner = trimmed(t.substr(4, close - 4));
    if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') &&
        inner.back() == inner.front())
        inner = inner.substr(1, inner.size() - 2);
    return inner.starts_with('#') ? std::string(inner.substr(1)) : "";
}

std::string spreadName(Spread s) {
    return s == Spread::pad ? "pad" : s == Spread::reflect ? "reflect" : "repeat";
}

// Parses one text and collects its gradients and painters in document order. read() must have
// succeeded before either list is used. The reader is still needed afterwards, as readingOf asks
// it for the viewport, for places of errors and for the painters' nodes.
class SvgReader {
  public:
    SvgReader(std::string_view text, const std::string &file)
        : text_(text), file_(file), buffer_(text) {
        // A space after the end tells an element left open at the end from an end tag
        // that closes the wrong one: pugixml places both at its last character.
        buffer_ += ' ';
    }

    Result<void> read() {
        // parse_escapes is left out, so that '&' sequences stay as written for decode() to check.
        // parse_doctype keeps the declaration as a node, without which walk() could not refuse one
        // that has a '['. parse_wconv_attribute turns tabs and line breaks in attribute values
        // into spaces.
        constexpr unsigned flags =
            pugi::parse_doctype | pugi::parse_wconv_attribute | pugi::parse_eol;
        const pugi::xml_parse_result parsed = document_.load_buffer_inplace(
            buffer_.data(), buffer_.size(), flags, pugi::encoding_utf8);
        // What was read before a fault comes first, as it comes first in the file.
        if (Result<void> walked = walk(); !walked) return walked;
        // A text without a root element passes here; it leaves gradients empty, and readSvg
        // reports that in its own words.
        if (!parsed && parsed.status != pugi::status_no_document_element) return parseError(parsed);
        return {};
    }

    // Gradients are referred to by index, in gradientAt and in the chains, so the order must not
    // change once filled. Pointers would not do, as the vector moves its elements when it grows.
    std::vector<SvgGradient> gradients;
    std::vector<Painter> painters;

    Error error(std::size_t offset, std::string message) const {
        return errorAt(file_, text_, offset, std::move(message));
    }

    // The result is an index into text_ too, because buffer_ begins with the same characters. A
    // pointer from outside, such as the static empty string pugixml gives for a missing value,
    // yields 0. The comparison is done on integers because C++ does not specify the order of
    // pointers into unrelated objects.
    std::size_t offsetOf(const char *p) const {
        // pugixml's values point into the buffer, but for some it keeps elsewhere.
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const auto begin = reinterpret_cast<std::uintptr_t>(buffer_.data());
        return at >= begin && at < begin + text_.size() ? at - begin : 0;
    }

    Result<std::string> decode(const pugi::xml_attribute &a) const {
        return decode(a.value(), offsetOf(a.value()));
    }

    // The viewport a percentage in user space refers to: the outermost svg's
    // viewBox, or its width and height.
    std::optional<Point> viewport() const {
        const pugi::xml_node root = document_.document_element();
        // The viewBox counts only with exactly four fields and a positive width and height: 0, 0,
        // 300, 400 gives {300, 400}. Otherwise width and height are tried. A nullopt is no error
        // yet, as length() refuses only the percentages that need a viewport.
        if (const char *box = root.attribute("viewBox").value(); *box) {
            const std::vector<Span> f = splitFields(box, 0, ",");
            std::optional<double> v[4];
            for (std::size_t i = 0; i < 4 && f.size() == 4; ++i)
                v[i] = parseNumber(f[i].text);
            if (v[2] && v[3] && *v[2] > 0 && *v[3] > 0) return Point{*v[2], *v[3]};
        }
        const std::optional<double> w = parseNumber(root.attribute("width").value());
        const std::optional<double> h = parseNumber(root.attribute("height").value());
        if (w && h && *w > 0 && *h > 0) return Point{*w, *h};
        return std::nullopt;
    }

  private:
    // Visits the tree in document order with a loop instead of recursion, so deep nesting uses no
    // call stack. declaredAt and gradientAt gain one entry when an element is entered and lose it
    // when the element is left; they must stay in step, as the nesting limit, the unbinding of
    // prefixes and the parent test for stops rest on them.
    Result<void> walk() {
        // Prefixes bound by xmlns attributes, innermost last; undeclared "xlink" and "svg"
        // prefixes count as their usual namespaces, as hand-written files rely on that.
        std::unordered_map<std::string, std::vector<std::string>> bound;
        std::vector<std::vector<std::string>> declaredAt; // per open element, the prefixes it binds
        std::vector<int> gradientAt;                      // per open element, its gradient or -1
        // A name without a prefix counts as SVG when no xmlns is in force. An explicit xmlns=""
        // binds the empty URI, which is returned as it is, so elements under it are not SVG. The
        // list of a prefix can be empty again once its element has been left, hence the second
        // test.
        const auto uriOf = [&](const std::string &prefix) -> std::string {
            const auto it = bound.find(prefix);
            if (it != bound.end() && !it->second.empty()) return it->second.back();
            if (prefix == "xlink") return std::string(xlinkNamespace);
            if (prefix == "svg" || prefix.empty()) return std::string(svgNamespace);
            return "";
        };
        pugi::xml_node node = document_.first_child();
        while (node) {
            bool entered = false;
            if (node.type() == pugi::node_doctype) {
                if (std::string_view(node.value()).find('[') != std::string_view::npos) {
                    // Searched in text_, since parsing in place writes terminators into buffer_.
                    // The search goes back from the declaration's value to the "<!" that opens it.
                    const std::size_t at = text_.rfind("<!", offsetOf(node.value()));
                    return error(at == std::string_view::npos ? 0 : at,
                                 "a DOCTYPE with its own declarations (entities) is refused");
                }
            } else if (node.type() == pugi::node_element) {
                // An element's name follows its '<' directly, so one less is the place of the tag.
                const std::size_t tag = offsetOf(node.name()) - 1;
                if (declaredAt.size() >= static_cast<std::size_t>(maxNesting))
                    return error(tag, "elements nested deeper than " + std::to_string(maxNesting));
                // Bindings are pushed before the element's own name is looked up, because an xmlns
                // applies to the element that carries it. declared lists them so that leaving the
                // element pops exactly these.
                std::vector<std::string> declared;
                for (const pugi::xml_attribute &a : node.attributes()) {
                    const std::string_view name = a.name();
                    if (name != "xmlns" && !name.starts_with("xmlns:")) continue;
                    Result<std::string> uri = decode(a);
                    if (!uri) return uri.error();
                    std::string prefix(name == "xmlns" ? "" : name.substr(6));
                    bound[prefix].push_back(*uri);
                    declared.push_back(std::move(prefix));
                }
                const std::string_view qualified = node.name();
                const std::size_t colon = qualified.find(':');
                const std::string prefix(
                    colon == std::string_view::npos ? "" : qualified.substr(0, colon));
                const std::string_view local =
                    colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
                const bool isSvg = uriOf(prefix) == svgNamespace;
                int index = -1;
                if (isSvg) {
                    // gradientAt does not hold this element yet, so its last entry is still the
                    // parent's while element() runs. An entry pushed earlier would hide the parent
                    // from a stop.
                    Result<int> r = element(node, local, tag, gradientAt, uriOf);
                    if (!r) return r.error();
                    index = *r;
                }
                declaredAt.push_back(std::move(declared));
                gradientAt.push_back(index);
                entered = true;
            }
            // An element without children falls through to the loop below, which takes its entries
            // off at once. Nodes of other types push nothing and pop nothing.
            if (entered && node.first_child()) {
                node = node.first_child();
                continue;
            }
            // Leave this node and every ancestor that has no next sibling.
            while (node) {
                if (node.type() == pugi::node_element) {
                    // Brings back the outer binding of each prefix, so that a following sibling
                    // does not see those of this element.
                    for (const std::string &p : declaredAt.back())
                        bound[p].pop_back();
                    declaredAt.pop_back();
                    gradientAt.pop_back();
                }
                if (node.next_sibling()) {
                    node = node.next_sibling();
                    break;
                }
                node = node.parent();
                // The document has no entries to pop and no sibling; the null node put in its
                // place ends this loop and the outer one.
                if (node.type() == pugi::node_document) node = pugi::xml_node();
            }
        }
        return {};
    }

    // Returns the index of the gradient this element opens, or -1 for an element of another kind;
    // walk() keeps the result for the children. Fills and strokes are noted before the name is
    // looked at, and only then are gradients and stops picked out.
    template <class UriOf>
    Result<int> element(const pugi::xml_node &node, std::string_view local, std::size_t tag,
                        const std::vector<int> &gradientAt, const UriOf &uriOf) {
        // Any element filled or stroked with a gradient may give its box.
        for (const pugi::xml_attribute &a : node.attributes()) {
            const std::string_view name = a.name();
            std::string target;
            if (name == "fill" || name == "stroke") {
                target = paintTarget(a.value());
            } else if (name == "style") {
                for (const char *key : {"fill", "stroke"})
                    if (std::optional<std::string> v = styleValue(a.value(), key))
                        if (std::string t = paintTarget(*v); !t.empty()) target = t;
            }
            if (!target.empty()) painters.push_back({target, node});
        }
        if (local == "linearGradient" || local == "radialGradient") {
            if (gradients.size() >= maxStops) return error(tag, "too many gradients");
            SvgGradient g;
            g.offset = tag;
            g.radial = local == "radialGradient";
            // Held apart until the whole tag is read, so that the order of the attributes does not
            // decide which one wins.
            std::optional<Attribute> xlinkHref, style;
            for (const pugi::xml_attribute &a : node.attributes()) {
                Result<std::string> value = decode(a);
                if (!value) return value.error();
                const std::string_view name = a.name();
                const std::size_t colon = name.find(':');
                Attribute attribute{std::move(value).value(), offsetOf(a.value())};
                // A prefixed name counts only if it is an href whose prefix is bound to the xlink
                // namespace, whatever that prefix is called. The rest, such as editor data, is
                // passed over.
                if (colon != std::string_view::npos) {
                    if (name.substr(colon + 1) == "href" &&
                        uriOf(std::string(name.substr(0, colon))) == xlinkNamespace)
                        xlinkHref = std::move(attribute);
                    continue;
                }
                if (name == "id") {
                    g.id = attribute.value;
                } else if (name == "href") {
                    g.href = std::move(attribute);
                } else if (name == "style") {
                    if (std::optional<std::string> v =
                            styleValue(attribute.value, "color-interpolation"))
                        style = Attribute{*v, attribute.offset};
                } else {
                    // Stored without a check of the name: readingOf looks up the names it knows,
                    // and the others have no effect.
                    g.attributes[std::string(name)] = std::move(attribute);
                }
            }
            // The style attribute wins over the presentation attribute.
            if (style) g.attributes["color-interpolation"] = *style;
            // A link of blanks alone counts as absent, so an empty href cannot hide an xlink:href
            // that names a gradient.
            if (g.href && trimmed(g.href->value).empty()) g.href.reset();
            if (xlinkHref && trimmed(xlinkHref->value).empty()) xlinkHref.reset();
            // SVG 2: href wins over xlink:href.
            if (!g.href) g.href = std::move(xlinkHref);
            gradients.push_back(std::move(g));
            return static_cast<int>(gradients.size()) - 1;
        }
        // Only a direct child of a gradient is taken as its stop. Under a parent of another kind
        // the entry is -1 and the stop is ignored.
        if (local == "stop" && !gradientAt.empty() && gradientAt.back() >= 0) {
            SvgGradient &g = gradients[static_cast<std::size_t>(gradientAt.back())];
            if (g.stops.size() >= maxStops) return error(tag, "too many stops");
            Result<SvgStop> stop = readStop(node);
            if (!stop) return stop.error();
            // Offsets are forced non-decreasing.
            if (!g.stops.empty()) stop->offset = std::max(stop->offset, g.stops.back().offset);
            g.stops.push_back(*stop);
        }
        return -1;
    }

    Error parseError(const pugi::xml_parse_result &r) const {
        // pugixml reports where parsing gave up, which can be far past the construct left open.
        // back() therefore looks for the nearest opening at or before that place and falls back on
        // the place itself when there is none.
        const std::size_t at = static_cast<std::size_t>(std::max<std::ptrdiff_t>(r.offset, 0));
        const auto back = [&](std::string_view opening) {
            const std::size_t found = text_.rfind(opening, std::min(at, text_.size()));
            return found == std::string_view::npos ? at : found;
        };
        switch (r.status) {
        case pugi::status_bad_comment:
            return error(back("<!--"), "a comment is not closed");
        case pugi::status_bad_cdata:
            return error(back("<![CDATA["), "a CDATA section is not closed");
        case pugi::status_bad_pi:
            return error(back("<?"), "a processing instruction or XML declaration is not closed");
        case pugi::status_bad_doctype:
            return error(back("<!"), "a declaration is not closed");
        case pugi::status_bad_start_element:
            return error(back("<"), "a start tag is not closed");
        case pugi::status_bad_attribute:
            return error(at, "an attribute is not written name=\"value\"");
        case pugi::status_bad_end_element:
            return error(back("</"), "an end tag is not closed");
        case pugi::status_unrecognized_tag:
            return error(back("<"), "a '<' starts no element");
        case pugi::status_end_element_mismatch: {
            // The fault lies at the added space, so the text ran out with an element still open.
            // The message names the outermost one, found as the document's last element, with at
            // most 40 characters of its name.
            if (at >= text_.size()) {
                pugi::xml_node open = document_.last_child();
                while (open && open.type() != pugi::node_element)
                    open = open.previous_sibling();
                return error(text_.size(), "the element <" +
                                               std::string(open.name()).substr(0, 40) +
                                               "> is not closed");
            }
            const std::size_t end = back("</");
            // Takes the name up to a '>', a space or the end of the text. k starts behind the "</"
            // and stops at end + 42 at the latest, so at most 40 characters are quoted.
            std::size_t k = end + 2;
            while (k < text_.size() && text_[k] != '>' && !isSpace(text_[k]) && k < end + 42)
                ++k;
            return error(end, "the end tag </" + std::string(text_.substr(end + 2, k - end - 2)) +
                                  "> matches no open element");
        }
        default:
            return error(at, r.description());
        }
    }

    // Resolves the five named entities and character references and refuses other uses of '&'.
    // base is where the value starts in the file, and faults are placed at base + i. For example
    // "&#x41;" is read as hex digits 4 and 1, giving 4 * 16 + 1 = 65, an 'A'.
    Result<std::string> decode(std::string_view value, std::size_t base) const {
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] != '&') {
                if (value[i] == '<') return error(base + i, "a '<' inside an attribute value");
                out += value[i];
                continue;
            }
            // A ';' more than 12 characters on is not taken as the end of this entity. Names are
            // thus at most 11 characters long, and a stray '&' in a style does not pair up with a
            // distant ';'.
            const std::size_t end = value.find(';', i);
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
                // A character that is no hex digit becomes 99 and fails in either base; the
                // letters a to f become 10 to 15 and fail in a decimal reference alone.
                for (char c : digits) {
                    const int d =
                        std::isxdigit(static_cast<unsigned char>(c))
                            ? (std::isdigit(static_cast<unsigned char>(c))
                                   ? c - '0'
                                   : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10))
                            : 99;
                    if (d >= (hex ? 16 : 10)) return error(base + i, "a bad character reference");
                    code = code * (hex ? 16 : 10) + static_cast<unsigned long>(d);
                    // Tested after each digit, so code is at most 0x10FFFF when it is next
                    // multiplied and cannot overflow.
                    if (code > 0x10FFFF) return error(base + i, "a bad character reference");
                }
                // Colour and offset values are ASCII; anything else becomes '?'.
                out += code < 128 && code > 0 ? static_cast<char>(code) : '?';
            } else {
                return error(base + i,
                             "the entity '&" + std::string(entity) + ";' is not one of XML's five");
            }
            // The loop's own increment then steps past the ';'.
            i = end;
        }
        return out;
    }

    Result<SvgStop> readStop(const pugi::xml_node &node) const {
        // Collected first and interpreted afterwards, since style may stand before or after the
        // attributes it overrides.
        std::optional<Attribute> color, opacity, offset;
        std::optional<Attribute> style;
        for (const pugi::xml_attribute &a : node.attributes()) {
            const std::string_view name = a.name();
            // Skipped before decoding, so a faulty entity in an attribute that has no bearing on
            // the stop raises no error here.
            if (name != "offset" && name != "stop-color" && name != "stop-opacity" &&
                name != "style")
                continue;
            Result<std::string> value = decode(a);
            if (!value) return value.error();
            Attribute attribute{std::move(value).value(), offsetOf(a.value())};
            std::optional<Attribute> &slot = name == "offset"         ? offset
                                             : name == "stop-color"   ? color
                                             : name == "stop-opacity" ? opacity
                                                                      : style;
            slot = std::move(attribute);
        }
        // The style attribute wins over the presentation attributes.
        if (style) {
            // A value from the style takes the place of the whole style attribute, so an error in
            // it points to where the style begins.
            if (auto v = styleValue(style->value, "stop-color")) color = {*v, style->offset};
            if (auto v = styleValue(style->value, "stop-opacity")) opacity = {*v, style->offset};
        }
        SvgStop stop;
        // A stop without an offset stays at 0. Numbers out of range are clamped, "-10%" to 0 and
        // "150%" to 1; only text that is no number is refused.
        if (offset) {
            const std::optional<double> n = fraction(offset->value);
            if (!n)
                return error(offset->offset, "the offset " + quotedInput(offset->value) +
                                                 " is not a number or a percentage");
            stop.offset = std::clamp(*n, 0.0, 1.0);
        }
        if (color) {
            std::string why;
            const std::optional<CssColor> c = parseCssColor(color->value, why);
            if (!c) return error(color->offset, "stop-color: " + why);
            stop.color = c->rgba;
        } else {
            // SVG's initial stop-color is opaque black.
            stop.color = {0, 0, 0, 1};
        }
        if (opacity) {
            const std::optional<double> n = fraction(opacity->value);
            if (!n)
                return error(opacity->offset, "stop-opacity " + quotedInput(opacity->value) +
                                                  " is not a number or a percentage");
            // Multiplied into the alpha the colour already has: an alpha of 0.5 with a
            // stop-opacity of 50% gives 0.25.
            stop.color.a *= std::clamp(*n, 0.0, 1.0);
        }
        return stop;
    }

    // text_ and file_ are borrowed, so what they refer to must outlive the reader. text_ stays as
    // given, for searching and quoting, while buffer_ is altered by the parser. document_ comes
    // after buffer_ so that it is destroyed first, as its nodes point into the buffer.
    std::string_view text_;
    const std::string &file_;
    std::string buffer_; // parsed in place: names and values point into it
    pugi::xml_document document_;
};

// The chain from g to the gradient that holds its stops, g first: each link found
// through the map of ids, so that many gradients linking into one chain stay cheap.
Result<std::vector<std::size_t>> chainOf(const std::vector<SvgGradient> &all,
                                         const std::unordered_map<std::string, std::size_t> &byId,
                                         std::size_t g, std::string_view text,
                                         const std::string &file) {
    // The loop ends at the first gradient with stops, so a returned chain is never empty and its
    // last entry has at least one stop. A gradient with its own stops gives a chain of one. Stops
    // are not merged: those further along the links are not looked at.
    std::vector<std::size_t> chain{g};
    for (int step = 0; all[chain.back()].stops.empty(); ++step) {
        const SvgGradient &at = all[chain.back()];
        if (!at.href)
            return errorAt(file, text, at.offset,
                           "the gradient " + quotedInput(at.id) + " has no stops");
        // step is the number of links followed so far, so up to maxHrefChain links are allowed.
        // The limit also keeps the loop test below short, as that compares the next gradient with
        // each one already in the chain.
        if (step >= maxHrefChain)
            return errorAt(file, text, at.offset,
                           "more than " + std::to_string(maxHrefChain) +
                               " gradients linked in a row");
        const std::string &href = at.href->value;
        // These faults are placed at the gradient whose link fails, which may be several links
        // away from g.
        if (href.empty() || href[0] != '#')
            return errorAt(file, text, at.offset, "an href to another file is not followed");
        const auto next = byId.find(href.substr(1));
        if (next == byId.end())
            return errorAt(file, text, at.offset,
                           "the href " + quotedInput(href) + " names no gradient");
        if (std::find(chain.begin(), chain.end(), next->second) != chain.end())
            return errorAt(file, text, at.offset,
                           "the href chain of " + quotedInput(all[g].id) + " loops");
        chain.push_back(next->second);
    }
    return chain;
}

// The box of an element's shape in its own user space, where one is cheap to know.
std::optional<std::array<double, 4>> shapeBox(const pugi::xml_node &node) {
    // An absent attribute gives the fallback, one that cannot be read gives nullopt. Positions
    // fall back to 0, as in SVG; sizes fall back to -1, so that a missing width, height or radius
    // fails the tests for < 0 below and the shape has no box.
    const auto number = [&](const char *name, double fallback) {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) return std::optional<double>(fallback);
        std::string_view v = trimmed(a.value());
        if (v.ends_with("px")) v.remove_suffix(2);
        return parseNumber(v);
    };
    // The prefix is cut off so that "svg:rect" is treated like "rect"; walk() has already settled
    // that painters are SVG elements.
    std::string_view name = node.name();
    if (const std::size_t colon = name.find(':'); colon != std::string_view::npos)
        name = name.substr(colon + 1);
    // Puts the corners in order, as a line may run backwards: from x 10 to x 4 the box spans 4 to
    // 10. One coordinate that cannot be read means no box at all.
    const auto box = [](std::optional<double> x0, std::optional<double> y0,
                        std::optional<double> x1,
                        std::optional<double> y1) -> std::optional<std::array<double, 4>> {
        if (!x0 || !y0 || !x1 || !y1) return std::nullopt;
        return std::array<double, 4>{std::min(*x0, *x1), std::min(*y0, *y1), std::max(*x0, *x1),
                                     std::max(*y0, *y1)};
    };
    if (name == "rect") {
        const auto x = number("x", 0), y = number("y", 0);
        const auto w = number("width", -1), h = number("height", -1);
        if (!x || !y || !w || !h || *w < 0 || *h < 0) return std::nullopt;
        return box(x, y, *x + *w, *y + *h);
    }
    if (name == "circle" || name == "ellipse") {
        const auto cx = number("cx", 0), cy = number("cy", 0);
        const auto rx = number(name == "circle" ? "r" : "rx", -1);
        const auto ry = number(name == "circle" ? "r" : "ry", -1);
        if (!cx || !cy || !rx || !ry || *rx < 0 || *ry < 0) return std::nullopt;
        return box(*cx - *rx, *cy - *ry, *cx + *rx, *cy + *ry);
    }
    if (name == "line")
        return box(number("x1", 0), number("y1", 0), number("x2", 0), number("y2", 0));
    if (name == "polygon" || name == "polyline") {
        std::vector<double> v;
        for (const Span &f : splitFields(node.attribute("points").value(), 0, ",")) {
            const std::optional<double> n = parseNumber(f.text);
            if (!n) return std::nullopt;
            v.push_back(*n);
        }
        if (v.size() < 2) return std::nullopt;
        // Starts from the first point and not from zeros, which would stretch the box of a distant
        // shape to the origin. A last coordinate without a partner is ignored: five numbers make
        // two points.
        std::array<double, 4> b{v[0], v[1], v[0], v[1]};
        for (std::size_t i = 0; i + 1 < v.size(); i += 2)
            b = {std::min(b[0], v[i]), std::min(b[1], v[i + 1]), std::max(b[2], v[i]),
                 std::max(b[3], v[i + 1])};
        return b;
    }
    if (name == "path")
        if (const std::optional<svg::Box> b = svg::pathBox(node.attribute("d").value()))
            return std::array<double, 4>{b->x0, b->y0, b->x1, b->y1};
    return std::nullopt; // text, use and groups: their box is not worked out here
}

// Which stretch of the gradient the table covers. Position 0 is the start or the focus and 1 is
// the end or the rim; positions outside are folded by spread. The defaults thus cover the
// gradient's own extent. how describes the reading in words and ends up in Source::readAs.
struct Reading {
    double from = 0, to = 1; // the gradient positions at the reading's two ends
    Spread spread = Spread::pad;
    bool flat = false; // a zero-length vector: the last stop's colour throughout
    std::string how;
};

// A length of gradient geometry: in box units a fraction, in user space a
// number, a CSS length or a percentage of the viewport.
Result<double> length(const SvgReader &reader, const std::optional<Attribute> &a, bool boxUnits,
                      double viewport, const std::string &name) {
    // a must hold a value, as len() sees to. In box units "50%" and "0.5" both give 0.5; in user
    // space "50%" of a viewport 300 wide gives 150.
    std::string_view t = trimmed(a->value);
    const auto refuse = [&](const std::string &why) {
        return reader.error(a->offset, name + " " + quotedInput(a->value) + " " + why);
    };
    if (t.ends_with('%')) {
        const std::optional<double> n = parseNumber(t.substr(0, t.size() - 1));
        if (!n) return refuse("is not a length");
        if (boxUnits) return *n / 100;
        // Zero percent needs no viewport. The default "0%" of x1, y1 and y2 therefore works in a
        // file that gives none, while the default "100%" of x2 is refused there.
        if (*n == 0) return 0.0;
        if (viewport <= 0) return refuse("is a percentage of a viewport the file does not give");
        return *n / 100 * viewport;
    }
    // CSS's absolute units in pixels, at 96 to the inch: 72pt and 25.4mm both come to 96.
    static const std::pair<std::string_view, double> units[] = {
        {"px", 1}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"pt", 96.0 / 72}, {"pc", 16}};
    double scale = 1;
    for (const auto &[unit, factor] : units)
        if (t.ends_with(unit)) {
            // t is shortened inside the loop, so the break matters: a second suffix must not be
            // taken off what is left.
            t.remove_suffix(unit.size());
            scale = factor;
            break;
        }
    const std::optional<double> n = parseNumber(t);
    if (!n) return refuse("is not a length");
    return *n * scale;
}

// How the chosen gradient is drawn: its attributes, each from the first gradient
// of its chain that gives it (x1..y2 from linear ones, cx..fr from radial ones).
Result<Reading> readingOf(const SvgReader &reader, const std::vector<SvgGradient> &all,
                          const std::vector<std::size_t> &chain,
                          std::vector<std::string> &dropped) {
    const SvgGradient &chosen = all[chain.front()];
    // Goes along the chain from the chosen gradient, so its own attributes win over those of the
    // gradients it links to. With kind 1 gradients of the other type are passed over: a radial
    // gradient that links to a linear one can take its gradientUnits, but none of its geometry.
    const auto attribute = [&](const std::string &name,
                               int kind) -> std::optional<Attribute> { // kind: 0 any, 1 own type
        for (std::size_t i : chain) {
            if (kind == 1 && all[i].radial != chosen.radial) continue;
            const auto it = all[i].attributes.find(name);
            if (it != all[i].attributes.end()) return it->second;
        }
        return std::nullopt;
    };
    Reading reading;
    const std::optional<Attribute> spread = attribute("spreadMethod", 0);
    if (spread && trimmed(spread->value) == "reflect") reading.spread = Spread::reflect;
    if (spread && trimmed(spread->value) == "repeat") reading.spread = Spread::repeat;
    const std::optional<Attribute> units = attribute("gradientUnits", 0);
    // An absent or unknown value means units of the painted object's box, which is SVG's default.
    const bool boxUnits = !units || trimmed(units->value) != "userSpaceOnUse";

    Geometry g;
    g.radial = chosen.radial;
    g.spread = reading.spread;
    if (const std::optional<Attribute> t = attribute("gradientTransform", 0)) {
        std::string why;
        const std::optional<Affine> m = svg::parseTransform(t->value, why);
        if (!m) return reader.error(t->offset, "gradientTransform: " + why);
        g.toPaint = *m;
    }
    // Asked for only in user space, as box units never refer to it. When the file gives none, the
    // sizes below are 0, which length() takes as unknown.
    const std::optional<Point> view = boxUnits ? std::nullopt : reader.viewport();
    const double vw = view ? view->x : 0, vh = view ? view->y : 0;
    // SVG measures the percentage of a radius against the diagonal divided by the square root of
    // 2: for 300 by 400 that is the root of 125000, about 353.6.
    const double vd = view ? std::sqrt((vw * vw + vh * vh) / 2) : 0;
    // An absent length takes SVG's default, written as the file would write it.
    const auto len = [&](const char *name, const char *fallback, double viewportSize) {
        // A default has no text of its own to point to, so an error about it is placed at the
        // chosen gradient's tag.
        std::optional<Attribute> a = attribute(name, 1);
        if (!a) a = Attribute{fallback, chosen.offset};
        return length(reader, a, boxUnits, viewportSize, name);
    };
    if (!g.radial) {
        Result<double> x1 = len("x1", "0%", vw), y1 = len("y1", "0%", vh);
        Result<double> x2 = len("x2", "100%", vw), y2 = len("y2", "0%", vh);
        for (const Result<double> *r : {&x1, &y1, &x2, &y2})
            if (!*r) return r->error();
        g.start = {*x1, *y1};
        g.end = {*x2, *y2};
    } else {
        Result<double> cx = len("cx", "50%", vw), cy = len("cy", "50%", vh);
        Result<double> r = len("r", "50%", vd), fr = len("fr", "0%", vd);
        for (const Result<double> *x : {&cx, &cy, &r, &fr})
            if (!*x) return x->error();
        // The focus defaults to the centre.
        Result<double> fx = attribute("fx", 1) ? len("fx", "", vw) : Result<double>(*cx);
        // As with fx, len() is called only when the attribute exists, so the empty fallback is not
        // reached. Otherwise the centre's value is reused, which is already converted.
        Result<double> fy = attribute("fy", 1) ? len("fy", "", vh) : Result<double>(*cy);
        for (const Result<double> *x : {&fx, &fy})
            if (!*x) return x->error();
        if (*r < 0) return reader.error(chosen.offset, "the radius r is negative");
        g.centre = {*cx, *cy};
        g.focus = {*fx, *fy};
        g.radius = *r;
        if (*fr != 0) dropped.push_back("the focal radius fr, taken as 0");
    }
    const std::string spreadText = spreadName(reading.spread) + " spread";
    // Settled before the transform is tested, because a single colour needs no positions; such a
    // gradient is read even under a transform that has no inverse.
    if (!g.radial ? g.start.x == g.end.x && g.start.y == g.end.y : g.radius == 0) {
        reading.flat = true;
        reading.how = std::string(g.radial ? "a zero radius" : "a zero-length vector") +
                      ": the last stop's colour throughout";
        return reading;
    }
    if (!g.toPaint.inverse())
        return reader.error(chosen.offset, "the gradientTransform flattens the gradient");

    // The box drawn across: in box units the unit square; in user space that of
    // the object that paints with the gradient, when one is found.
    std::optional<std::array<double, 4>> box;
    std::string boxName;
    if (boxUnits) {
        box = std::array<double, 4>{0, 0, 1, 1};
    } else {
        // The first painter of the chosen gradient whose box is known decides. Until then boxName
        // holds the name of the first painter found, for the message that its box is not worked
        // out; a box replaces it with a phrase beginning " of ". A gradient without an id cannot
        // be referred to, so it has no painters.
        for (const Painter &p : reader.painters) {
            if (p.gradient != chosen.id || chosen.id.empty()) continue;
            const std::string kind = p.node.name(), id = p.node.attribute("id").value();
            if ((box = shapeBox(p.node))) {
                boxName = " of " + kind + (id.empty() ? "" : " " + quotedInput(id));
                break;
            }
            if (boxName.empty()) boxName = kind + (id.empty() ? "" : " " + quotedInput(id));
        }
    }
    if (!box) {
        // Nothing to be drawn across: the stops along the gradient's own extent.
        const std::string why = boxName.empty() ? "no object found that it paints"
                                                : "the box of " + boxName + " is not worked out";
        // from and to keep their defaults 0 and 1 here.
        reading.how =
            (g.radial ? "along the radius from the focus to the rim (" : "along its vector (") +
            why + "), " + spreadText;
        return reading;
    }
    const auto positionAt = [&](Point p) { return svg::rawPosition(g, p); };
    if (!g.radial) {
        // Every position between the lowest and the highest over the box is drawn
        // somewhere in it, and they lie at its corners: the reading runs from the
        // corner or edge where the gradient starts to the one where it ends.
        double lo = 0, hi = 0;
        // The first corner sets both ends. Starting from the zeros alone would draw position 0
        // into each reading: corners at 1, 3, 1 and 3 must give 1 to 3, not 0 to 3.
        bool first = true;
        for (const Point corner : {Point{(*box)[0], (*box)[1]}, Point{(*box)[2], (*box)[1]},
                                   Point{(*box)[0], (*box)[3]}, Point{(*box)[2], (*box)[3]}}) {
            const double t = positionAt(corner).value_or(0);
            lo = first ? t : std::min(lo, t);
            hi = first ? t : std::max(hi, t);
            first = false;
        }
        reading.from = lo;
        reading.to = hi;
        reading.how = "drawn across the box" + boxName + ", " + spreadText;
        return reading;
    }
    // Radial: along the line from the focus through the centre (to the right when
    // they meet) to the box's edge. Each ring is the rim scaled about the focus, so
    // the position grows in proportion along any ray from the focus.
    const Point f = g.toPaint.apply(g.focus), c = g.toPaint.apply(g.centre);
    double dx = c.x - f.x, dy = c.y - f.y;
    const double norm = std::hypot(dx, dy);
    // Focus and centre coincide but for rounding, so there is no direction to scale to length 1,
    // and dividing by a norm of 0 would give NaN.
    if (norm < 1e-12)
        dx = 1, dy = 0;
    else
        dx /= norm, dy /= norm;
    // The distances to the edge ahead in x and in y; the smaller is where the line leaves the box.
    // In a box from 0 to 1 with the focus at (0.5, 0.5) and the direction (0.6, 0.8), x gives 0.83
    // and y gives 0.625, so 0.625 is taken. A direction of 0 is left out, as that edge is never
    // met.
    double reach = std::numeric_limits<double>::infinity();
    if (dx > 0) reach = std::min(reach, ((*box)[2] - f.x) / dx);
    if (dx < 0) reach = std::min(reach, ((*box)[0] - f.x) / dx);
    if (dy > 0) reach = std::min(reach, ((*box)[3] - f.y) / dy);
    if (dy < 0) reach = std::min(reach, ((*box)[1] - f.y) / dy);
    // A distance of 0 or less means that the focus lies on or beyond an edge it faces. No position
    // is then taken from the box, and the reading stays at 0 to 1.
    const std::optional<double> edge = std::isfinite(reach) && reach > 0
                                           ? positionAt({f.x + reach * dx, f.y + reach * dy})
                                           : std::nullopt;
    if (!edge) {
        reading.how =
            "along the radius from the focus to the rim (the focus is not inside the box" +
            boxName + "), " + spreadText;
        return reading;
    }
    // The focus is position 0. The other end passes 1 when the box reaches beyond the rim: it is 2
    // where the edge is twice as far from the focus as the rim.
    reading.from = 0;
    reading.to = *edge;
    reading.how = "drawn along the radius from the focus to the edge of the box" + boxName + ", " +
                  spreadText;
    return reading;
}

// The stops as the reading meets them, on 0..1 of the reading: the gradient's
// positions from..to, folded by the spread. Empty when that would be more stops
// than the limit (many periods across the box); the samples are then taken one
// by one.
std::vector<Stop> stopsAlong(const std::vector<SvgStop> &given, const Reading &r) {
    // One period: the first colour from 0, the last up to 1.
    std::vector<Stop> period{{0, given.front().color}};
    // Stops at 0.25 and 0.75 give the positions 0, 0.25, 0.75 and 1, which holds the first colour
    // up to 0.25 and the last from 0.75 on. given must not be empty, as its front and back are
    // read; the end of a chain from chainOf meets that.
    for (const SvgStop &s : given)
        period.push_back({s.offset, s.color});
    period.push_back({1, given.back().color});
    // The work below runs on rising positions, whichever way the reading goes; its direction comes
    // back in when the stops are mapped onto 0..1.
    const double lo = std::min(r.from, r.to), hi = std::max(r.from, r.to);
    // Far out, whole periods are no longer counted one by one in a double.
    if (r.spread != Spread::pad && std::max(std::abs(lo), std::abs(hi)) > 1e6) return {};
    std::vector<Stop> along; // by rising gradient position
    if (r.spread == Spread::pad) {
        // The outer two stops make the list reach lo and hi even outside 0..1: a reading from -1
        // to 3 gets the first colour at -1 and the last at 3.
        along.push_back({std::min(lo, 0.0), period.front().color});
        along.insert(along.end(), period.begin(), period.end());
        along.push_back({std::max(hi, 1.0), period.back().color});
    } else {
        // Within +-1e6 the periods are whole numbers an int holds.
        const int first = static_cast<int>(std::floor(lo)), last = static_cast<int>(std::floor(hi));
        // Counts stops and not just periods: with four entries in a period, 16384 periods still
        // pass. The empty list tells readSvg to sample a single period instead.
        if (static_cast<double>(last - first + 1) * static_cast<double>(period.size()) > 65536)
            return {};
        for (int k = first; k <= last; ++k) {
            // k can be negative, and -1 % 2 is -1 in C++, so the test is against 0; a test against
            // 1 would miss the odd periods below zero.
            const bool mirrored = r.spread == Spread::reflect && k % 2 != 0;
            for (std::size_t i = 0; i < period.size(); ++i) {
                // A mirrored period is taken from its end, so that positions go on rising: in
                // period 1 a stop at 0.25 lands at 1 + 0.75 = 1.75.
                const Stop &s = mirrored ? period[period.size() - 1 - i] : period[i];
                along.push_back({k + (mirrored ? 1 - s.position : s.position), s.color});
            }
        }
    }
    // The colour at gradient position t, from below or from above a hard edge.
    const auto colourAt = [&](double t, bool above) {
        // i ends at the last stop at or before t when above is set, else at the last one strictly
        // before t. With red and then blue both at 0.5, t = 0.5 gives blue from above and red from
        // below.
        std::size_t i = 0;
        while (i + 1 < along.size() &&
               (above ? along[i + 1].position <= t : along[i + 1].position < t))
            ++i;
        if (i + 1 >= along.size()) return along.back().color;
        const Stop &a = along[i], &b = along[i + 1];
        const double span = b.position - a.position;
        // Two stops at one place leave no span to divide by; the later one's colour is taken.
        const double w = span > 0 ? std::clamp((t - a.position) / span, 0.0, 1.0) : 1.0;
        return Rgba{
            a.color.r + (b.color.r - a.color.r) * w, a.color.g + (b.color.g - a.color.g) * w,
            a.color.b + (b.color.b - a.color.b) * w, a.color.a + (b.color.a - a.color.a) * w};
    };
    // Both ends take the colour just inside the reading: from above at lo, from below at hi.
    // Otherwise a hard edge lying exactly on an end would let in a colour from outside.
    std::vector<Stop> cut{{lo, colourAt(lo, true)}};
    for (const Stop &s : along)
        if (s.position > lo && s.position < hi) cut.push_back(s);
    cut.push_back({hi, colourAt(hi, false)});
    // A stop repeated at its own place (the period's ends added above) adds nothing.
    cut.erase(std::unique(cut.begin(), cut.end(),
                          [](const Stop &a, const Stop &b) {
                              return a.position == b.position && a.color == b.color;
                          }),
              cut.end());
    // Onto 0..1 of the reading, which runs from r.from to r.to.
    const double span = r.to - r.from;
    std::vector<Stop> out;
    out.reserve(cut.size());
    // The clamp removes rounding errors at the ends. A reading of no length would divide by zero,
    // so its stops are all put at 0.
    for (const Stop &s : cut)
        out.push_back(
            {span == 0 ? 0 : std::clamp((s.position - r.from) / span, 0.0, 1.0), s.color});
    // With from above to, the lowest position maps to 1 and the list comes out falling, so it is
    // turned round.
    if (span < 0) std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

// Runs the whole reading: parse, choose one gradient, follow its links to the stops, work out the
// reading, lay the stops along it and sample them into the table. A detail that can only be
// approximated does not fail the reading; it is noted in source.dropped.
Result<Source> readSvg(std::string_view text, const std::string &file, const ReadOptions &options) {
    if (isBinary(text)) return Error{file, "", "not an SVG file: the file holds binary data"};
    SvgReader reader(text, file);
    if (Result<void> r = reader.read(); !r) return r.error();
    const std::vector<SvgGradient> &all = reader.gradients;
    if (all.empty()) return Error{file, "", "the file has no linearGradient or radialGradient"};
    std::unordered_map<std::string, std::size_t> byId; // the first of an id counts, as in browsers
    // emplace leaves an existing entry alone, unlike an assignment through [], which would let the
    // last gradient of an id win.
    for (std::size_t i = 0; i < all.size(); ++i)
        byId.emplace(all[i].id, i);
    std::optional<std::size_t> chosen;
    std::optional<std::size_t> named; // whose id names the reading
    if (!options.id.empty()) {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].id == options.id) chosen = i;
        if (!chosen) return Error{file, "", "no gradient has the id " + quotedInput(options.id)};
        named = chosen;
    } else {
        // Inkscape's pairs (stops, and a gradient linking to them) count as one;
        // its geometry is that of the one an object paints with.
        std::map<std::size_t, std::vector<std::size_t>> groups; // by holder of the stops
        // groups is sorted by the holder's index; order keeps the sequence in which the groups
        // first appear in the file, for the list of ids in the message.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < all.size(); ++i) {
            Result<std::vector<std::size_t>> c = chainOf(all, byId, i, text, file);
            // A gradient that leads to no stops is passed over, as another may be readable. Its
            // fault is reported only if none is, and then it is that of the file's first gradient.
            if (!c) continue;
            auto &members = groups[c->back()];
            if (members.empty()) order.push_back(c->back());
            members.push_back(i);
        }
        if (groups.empty()) {
            Result<std::vector<std::size_t>> c = chainOf(all, byId, 0, text, file);
            return c ? Error{file, "", "no gradient has stops"} : c.error();
        }
        if (groups.size() > 1) {
            std::string ids;
            for (std::size_t holder : order) {
                const std::string &id = all[groups[holder].front()].id;
                ids += (ids.empty() ? "" : ", ") + (id.empty() ? std::string("(no id)") : id);
            }
            return Error{file, "",
                         "the file has several gradients; choose one with --id (" + ids + ")"};
        }
        const std::vector<std::size_t> &members = groups.begin()->second;
        std::unordered_set<std::string> painted;
        for (const Painter &p : reader.painters)
            painted.insert(p.gradient);
        // The first member gives the name even when a later one is chosen. If "a" holds the stops,
        // "b" links to it and a rect is filled with url(#b), the source is named "a", but the
        // chain starts at "b", whose attributes win over those of "a".
        named = members.front();
        chosen = members.front();
        for (std::size_t i : members)
            if (!all[i].id.empty() && painted.count(all[i].id)) {
                chosen = i;
                break;
            }
    }
    Result<std::vector<std::size_t>> chain = chainOf(all, byId, *chosen, text, file);
    if (!chain) return chain.error();
    const SvgGradient &stopsOf = all[chain->back()];
    Source source;
    source.format = "svg";
    source.name = all[*named].id;
    source.stopCount = stopsOf.stops.size();
    Result<Reading> reading = readingOf(reader, all, *chain, source.dropped);
    if (!reading) return reading.error();
    // Must come before stopsAlong: a NaN would pass its test for size and reach a conversion to
    // int, which C++ leaves undefined.
    if (!std::isfinite(reading->from) || !std::isfinite(reading->to))
        return errorAt(file, text, all[*chosen].offset,
                       "the gradient's geometry gives no finite position across the box");
    source.readAs = reading->how;
    std::string interpolation;
    // The gradient nearest the start of the chain that gives a value decides; once one is found
    // the later links change nothing. A value other than linearRGB is treated as sRGB, SVG's
    // default.
    for (std::size_t i : *chain)
        if (const auto it = all[i].attributes.find("color-interpolation");
            interpolation.empty() && it != all[i].attributes.end())
            interpolation = std::string(trimmed(it->second.value));
    const bool linearRgb = interpolation == "linearRGB";

    std::vector<Stop> stops;
    if (reading->flat) {
        // One stop is enough for one colour, and from and to have no meaning in a flat reading.
        stops.push_back({0, stopsOf.stops.back().color});
    } else {
        stops = stopsAlong(stopsOf.stops, *reading);
    }
    const auto toLinear = [](Rgba c) {
        return Rgba{srgbToLinear(c.r), srgbToLinear(c.g), srgbToLinear(c.b), c.a};
    };
    if (stops.empty()) {
        // So many periods that each sample falls in its own: taken one by one.
        std::vector<Stop> period;
        // Colours are converted before sampling, as in the linearRGB branch below; the samples of
        // both are turned back to sRGB together further down.
        for (const SvgStop &s : stopsOf.stops)
            period.push_back({s.offset, linearRgb ? toLinear(s.color) : s.color});
        const Samples once = sampleLinear(period); // at 256 points of one period
        for (int e = 0; e < tableSize; ++e) {
            const double t = reading->from + (reading->to - reading->from) * e / 255.0;
            // t runs from from at entry 0 to to at entry 255. The folded position picks the
            // nearest sample: x = 0.2 gives 0.2 * 255 = 51.
            const double x = svg::spreadPosition(t, reading->spread);
            source.samples[e] = once[static_cast<std::size_t>(std::lround(x * 255))];
        }
        source.dropped.push_back("more periods across the box than the table has entries, "
                                 "each entry taken from its nearest of 256 points of a period");
    } else if (linearRgb) {
        // Converting the stops first makes the colours between them blend in linear light.
        // Blending the sRGB values and converting afterwards would give other colours between the
        // stops.
        std::vector<Stop> linear = stops;
        for (Stop &s : linear)
            s.color = toLinear(s.color);
        source.samples = sampleLinear(linear);
    } else {
        source.samples = sampleLinear(stops);
    }
    // Alpha has no transfer curve and passes through unchanged.
    if (linearRgb)
        for (Rgba &c : source.samples)
            c = {linearToSrgb(c.r), linearToSrgb(c.g), linearToSrgb(c.b), c.a};
    // There are no laid-out stops to examine in this case; the samples and the note are already
    // complete.
    if (stops.empty()) return source;
    // Two stops at the same position make a hard edge, so the rise must be strict.
    bool increasing = true;
    for (std::size_t i = 1; i < stops.size(); ++i)
        increasing = increasing && stops[i].position > stops[i - 1].position;
    // linearStops is filled only where straight sRGB blends between the stops are the whole
    // gradient. That excludes hard edges, and also linearRGB, whose path between two stops is
    // curved in sRGB. stops is moved from here and must not be read afterwards.
    if (increasing && !linearRgb)
        source.linearStops = std::move(stops);
    else if (!increasing)
        source.dropped.push_back("hard edges, approximated by steep slopes");
    return source;
}

} // namespace tintaro::host::gradient
