/*
 * Turns command-line arguments into RenderOptions, or into an error message at the first argument
 * it cannot accept. parseRenderOptions walks the list once and hands the values of --frames and
 * --size to parseFrameRange and parseImageSize, which both rest on parseCount. These helpers store
 * their results only on success, so a refused value leaves the caller's variables unchanged.
 */
#include "host/renderer/render_options.h"

namespace tintaro::host {
namespace {

// A plain decimal number of at most seven digits; no sign, no spaces.
bool parseCount(std::string_view text, int &value) {
    // Seven digits give at most 9999999, so the sum below cannot overflow an int.
    if (text.empty() || text.size() > 7) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

} // namespace

bool parseFrameRange(std::string_view text, int &first, int &last) {
    // The split is at the first dash, so "-5" fails on its empty first part and "1-2-3" on the
    // dash left in "2-3". A text without a dash, such as "5", gives the range 5 to 5.
    const auto dash = text.find('-');
    int a = 0, b = 0;
    if (dash == std::string_view::npos) {
        if (!parseCount(text, a)) return false;
        b = a;
    } else if (!parseCount(text.substr(0, dash), a) || !parseCount(text.substr(dash + 1), b)) {
        return false;
    }
    if (a > b || b > maxFrame) return false;
    first = a;
    last = b;
    return true;
}

bool parseImageSize(std::string_view text, int &width, int &height) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    int w = 0, h = 0;
    if (!parseCount(text.substr(0, x), w) || !parseCount(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > maxImageSide || h > maxImageSide) return false;
    // Both sides can be within their limit while the area is not. Widening before the
    // multiplication keeps the product from overflowing.
    if (static_cast<long long>(w) * h > maxImagePixels) return false;
    width = w;
    height = h;
    return true;
}

std::optional<RenderOptions> parseRenderOptions(std::span<const std::string_view> args,
                                                std::string &error) {
    RenderOptions options;
    bool framesGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool takesValue = arg == "-o" || arg == "--output" || arg == "--frames" ||
                                arg == "--size" || arg == "--module";
        // Checked once here so that each args[++i] below stays in bounds. The next argument is
        // taken as the value whatever it looks like: "-o --stats" names the output "--stats".
        if (takesValue && i + 1 >= args.size()) {
            error = std::string(arg) + " needs a value";
            return std::nullopt;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "-o" || arg == "--output") {
            options.output = args[++i];
        } else if (arg == "--module") {
            options.module = args[++i];
        } else if (arg == "--frames") {
            framesGiven = true;
            if (!parseFrameRange(args[++i], options.firstFrame, options.lastFrame)) {
                error = "--frames takes A-B or N, whole numbers with 0 <= A <= B <= " +
                        std::to_string(maxFrame);
                return std::nullopt;
            }
        } else if (arg == "--size") {
            if (!parseImageSize(args[++i], options.width, options.height)) {
                error = "--size takes WxH, each side from 1 to " + std::to_string(maxImageSide) +
                        ", 8192x8192 pixels at most";
                return std::nullopt;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option '" + std::string(arg) + "'";
            return std::nullopt;
        } else if (options.scene.empty()) {
            // An empty argument also lands here and leaves scene empty, so a later path is still
            // accepted.
            options.scene = arg;
        } else {
            error = "more than one scene given";
            return std::nullopt;
        }
    }
    // The numbered name is used only when a given range spans several frames: "--frames 1-3" gets
    // render_%04d.png, "--frames 3" gets render.png. An empty -o value gets a default name too.
    if (options.output.empty())
        options.output = framesGiven && options.lastFrame > options.firstFrame ? "render_%04d.png"
                                                                               : "render.png";
    return options;
}

} // namespace tintaro::host
