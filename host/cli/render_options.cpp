/*
 * Turns the command line of a render into a RenderOptions value, or into an Error whose text tells
 * the user what was wrong. parseRenderOptions has splitArguments cut the arguments up by the
 * option table, then walks the result in order, handing frame lists to parseFrames and sizes to
 * parseImageSize. The first bad value ends the parse, so a caller gets complete options or one
 * error. framesText goes the other way and writes a frame list in the notation that parseFrames
 * reads.
 */
#include "host/cli/render_options.h"

#include <sys/stat.h>

#include <utility>

#include "host/cli/arguments.h"
#include "host/image/png_name.h"

namespace tintaro::host {
namespace {

// Seven digits hold every frame number and image side.
bool parseCount(std::string_view text, int &value) { return parseDigits(text, 7, value); }

} // namespace

// The result is ascending whatever the order of the items: "10,1-6:2" gives 1, 3, 5, 10. The end
// of a range is included only if the step lands on it.
Result<std::vector<int>> parseFrames(std::string_view text) {
    const Error refused =
        failure("--frames takes N, A-B or A-B:STEP joined by commas (e.g. 1-100:2,150), whole "
                "numbers with 0 <= A <= B <= " +
                std::to_string(maxFrame) + " and STEP >= 1, no frame twice");
    // Marked as they come, so that repeated items stop at the first frame named twice.
    std::vector<bool> seen;
    int count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // Without a further comma the count is npos, which takes the rest of the text. After a
        // trailing comma start equals the text's size, which substr still accepts, giving an empty
        // item.
        const std::string_view item =
            text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        const std::size_t colon = item.find(':');
        const std::string_view span = item.substr(0, colon);
        const std::size_t dash = span.find('-');
        int a = 0, b = 0, step = 1;
        if (dash == std::string_view::npos) {
            // A step needs a range, so "5:2" is refused.
            if (colon != std::string_view::npos || !parseCount(span, a)) return refused;
            b = a;
        } else if (!parseCount(span.substr(0, dash), a) || !parseCount(span.substr(dash + 1), b)) {
            return refused;
        }
        if (colon != std::string_view::npos &&
            (!parseCount(item.substr(colon + 1), step) || step < 1))
            return refused;
        // This check must come before the resize: it keeps seen to maxFrame + 1 entries however
        // large a number is typed.
        if (a > b || b > maxFrame) return refused;
        if (seen.size() <= static_cast<std::size_t>(b))
            seen.resize(static_cast<std::size_t>(b) + 1);
        // f cannot overflow, since both b and step have at most seven digits and their sum fits an
        // int.
        for (int f = a; f <= b; f += step) {
            // Overlapping ranges count as repeats too: "1-5,3" is refused at the 3.
            if (seen[static_cast<std::size_t>(f)]) return refused;
            seen[static_cast<std::size_t>(f)] = true;
            ++count;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    std::vector<int> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (std::size_t f = 0; f < seen.size(); ++f)
        if (seen[f]) frames.push_back(static_cast<int>(f));
    return frames;
}

// Expects an ascending list without repeats, as parseFrames returns it. Each pass writes one item
// and moves i past the frames it covers: 1, 2, 3, 7, 9, 11, 20 becomes "1-3,7-11:2,20".
std::string framesText(const std::vector<int> &frames) {
    std::string text;
    std::size_t i = 0;
    while (i < frames.size()) {
        // The longest run of one step from frames[i]; a pair stays two single items.
        std::size_t end = i + 1;
        if (i + 2 < frames.size()) {
            const int step = frames[i + 1] - frames[i];
            end = i + 2;
            while (end < frames.size() && frames[end] - frames[end - 1] == step)
                ++end;
            // Two frames with a gap make no range, so only the first is written and the second may
            // open a longer run: 1, 5, 6, 7 becomes "1,5-7". Two consecutive frames do stay
            // together, as in "4-5".
            if (end - i < 3 && step != 1) end = i + 1;
        } else if (i + 1 < frames.size() && frames[i + 1] == frames[i] + 1) {
            // Here only two frames are left, too few for the step search above, which reads
            // frames[i + 2].
            end = i + 2;
        }
        if (!text.empty()) text += ',';
        text += std::to_string(frames[i]);
        if (end - i > 1) {
            const int step = frames[i + 1] - frames[i];
            text += '-' + std::to_string(frames[end - 1]);
            if (step != 1) text += ':' + std::to_string(step);
        }
        i = end;
    }
    return text;
}

Result<ImageSize> parseImageSize(std::string_view text) {
    const Error refused = failure("--size takes WxH, each side from 1 to " +
                                  std::to_string(maxImageSide) + ", 8192x8192 pixels at most");
    const auto x = text.find('x');
    if (x == std::string_view::npos) return refused;
    int w = 0, h = 0;
    if (!parseCount(text.substr(0, x), w) || !parseCount(text.substr(x + 1), h)) return refused;
    if (w < 1 || h < 1 || w > maxImageSide || h > maxImageSide) return refused;
    // The sides can each be in range while their product is not. Widening w first makes the
    // multiplication run in long long, where it cannot overflow.
    if (static_cast<long long>(w) * h > maxImagePixels) return refused;
    return ImageSize{w, h};
}

namespace {

// Each entry holds the long name, the short letter or 0 for none, and whether a value follows. A
// new option also needs its own branch in parseRenderOptions, or it would be taken for the scene
// there.
constexpr OptionDef renderOptionDefs[] = {
    {"help", 'h', false},  {"stats", 0, false},          {"dump-scene", 0, false},
    {"output", 'o', true}, {"module", 0, true},          {"frames", 0, true},
    {"size", 0, true},     {"samples", 0, true},         {"jobs", 'j', true},
    {"resume", 0, false},  {"png-compression", 0, true},
};

// A whole number in 1..max for the option called name.
Result<int> parseBounded(std::string_view name, const std::string &text, int max) {
    int value = 0;
    if (!parseCount(text, value) || value < 1 || value > max)
        return failure("--" + std::string(name) + " takes a whole number from 1 to " +
                       std::to_string(max) + ", got '" + text + "'");
    return value;
}

} // namespace

Result<RenderOptions> parseRenderOptions(std::span<const std::string_view> args) {
    const Result<std::vector<Argument>> split = splitArguments(args, renderOptionDefs);
    if (!split) return split.error();
    RenderOptions options;
    bool framesGiven = false;
    for (const Argument &arg : *split) {
        const std::string_view option = arg.option;
        if (option == "help") {
            // Parsing goes on after help, so a bad value elsewhere on the line still gives an
            // error.
            options.help = true;
        } else if (option == "stats") {
            options.stats = true;
        } else if (option == "resume") {
            options.resume = true;
        } else if (option == "dump-scene") {
            options.dumpScene = true;
        } else if (option == "output") {
            if (!namesPngPicture(arg.value))
                return failure("output '" + arg.value + "' must end in .png (pictures are PNG)");
            options.output = arg.value;
        } else if (option == "png-compression") {
            const std::optional<PngCompression> compression = parsePngCompression(arg.value);
            if (!compression)
                return failure("--png-compression takes fast, default or small, got '" + arg.value +
                               "'");
            options.compression = *compression;
        } else if (option == "module") {
            options.module = arg.value;
        } else if (option == "frames") {
            framesGiven = true;
            Result<std::vector<int>> frames = parseFrames(arg.value);
            if (!frames) return frames.error();
            options.frames = std::move(*frames);
        } else if (option == "size") {
            const Result<ImageSize> size = parseImageSize(arg.value);
            if (!size) return size.error();
            options.width = size->width;
            options.height = size->height;
        } else if (option == "samples" || option == "jobs") {
            // Both options share the parse; the name picks the upper limit here and the field to
            // fill below.
            const Result<int> n =
                parseBounded(option, arg.value, option == "samples" ? maxSamples : maxJobs);
            if (!n) return n.error();
            (option == "samples" ? options.samples : options.jobs) = *n;
        } else if (options.scene.empty()) {
            // Whatever matched no option name above is the scene, and a second one is refused. A
            // line without a scene is not refused here.
            options.scene = arg.value;
        } else {
            return failure("more than one scene given");
        }
    }
    // The default name waits until the loop is done because --frames may follow other arguments.
    // "--frames 1-3" gives the numbered pattern, "--frames 5" plain render.png.
    if (options.output.empty())
        options.output =
            framesGiven && options.frames.size() > 1 ? "render_%04d.png" : "render.png";
    return options;
}

} // namespace tintaro::host
