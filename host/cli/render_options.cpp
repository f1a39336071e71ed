#include "host/cli/render_options.h"

namespace tintaro::host {
namespace {

// A plain decimal number of at most seven digits; no sign, no spaces.
bool parseCount(std::string_view text, int &value) {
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

Result<FrameRange> parseFrameRange(std::string_view text) {
    const Error refused = failure("--frames takes A-B or N, whole numbers with 0 <= A <= B <= " +
                                  std::to_string(maxFrame));
    const auto dash = text.find('-');
    int a = 0, b = 0;
    if (dash == std::string_view::npos) {
        if (!parseCount(text, a)) return refused;
        b = a;
    } else if (!parseCount(text.substr(0, dash), a) || !parseCount(text.substr(dash + 1), b)) {
        return refused;
    }
    if (a > b || b > maxFrame) return refused;
    return FrameRange{a, b};
}

Result<ImageSize> parseImageSize(std::string_view text) {
    const Error refused = failure("--size takes WxH, each side from 1 to " +
                                  std::to_string(maxImageSide) + ", 8192x8192 pixels at most");
    const auto x = text.find('x');
    if (x == std::string_view::npos) return refused;
    int w = 0, h = 0;
    if (!parseCount(text.substr(0, x), w) || !parseCount(text.substr(x + 1), h)) return refused;
    if (w < 1 || h < 1 || w > maxImageSide || h > maxImageSide) return refused;
    if (static_cast<long long>(w) * h > maxImagePixels) return refused;
    return ImageSize{w, h};
}

Result<RenderOptions> parseRenderOptions(std::span<const std::string_view> args) {
    RenderOptions options;
    bool framesGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool takesValue = arg == "-o" || arg == "--output" || arg == "--frames" ||
                                arg == "--size" || arg == "--module";
        if (takesValue && i + 1 >= args.size()) return failure(std::string(arg) + " needs a value");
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
            const Result<FrameRange> frames = parseFrameRange(args[++i]);
            if (!frames) return frames.error();
            options.firstFrame = frames->first;
            options.lastFrame = frames->last;
        } else if (arg == "--size") {
            const Result<ImageSize> size = parseImageSize(args[++i]);
            if (!size) return size.error();
            options.width = size->width;
            options.height = size->height;
        } else if (!arg.empty() && arg[0] == '-') {
            return failure("unknown option '" + std::string(arg) + "'");
        } else if (options.scene.empty()) {
            options.scene = arg;
        } else {
            return failure("more than one scene given");
        }
    }
    if (options.output.empty())
        options.output = framesGiven && options.lastFrame > options.firstFrame ? "render_%04d.png"
                                                                               : "render.png";
    return options;
}

} // namespace tintaro::host
