// tintaro-host studio: the look-development window on a scene file.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "host/cli/arguments.h"
#include "host/cli/commands.h"
#include "host/cli/default_module.h"
#include "host/cli/render_options.h"
#include "host/loader/shader_server.h"
#include "host/studio/studio_model.h"
#include "host/studio/studio_window.h"

namespace tintaro::host {
namespace {

// The defaults named in this text are repeated by hand: 480x360 from runStudio, the quarter of the
// memory capped at 2048 MiB from defaultCacheBytes, and the two seconds of frames from the scene's
// fps. Change one there and it has to be changed here too, or the help misleads.
constexpr const char *studioUsage =
    "usage: tintaro-host studio SCENE.json [options]\n"
    "\n"
    "Opens a window on the scene: its render, with a frame slider, Play and Stop\n"
    "(frames render in the background, with a progress bar, and each is kept\n"
    "until an edit changes the scene), and the list of its surfaces and their\n"
    "shaders. A click on the picture selects the surface under the pointer; a\n"
    "double click on a shader, or Enter, opens its settings panel (the panel\n"
    "command in its own process, on the scene as it is in the studio). OK in the\n"
    "panel renders the scene anew and marks it modified (the title ends in *);\n"
    "Cancel changes nothing. Ctrl+S writes the scene back, each shader in the\n"
    "form it was given (readable settings, a data block, or the preset file it\n"
    "names); closing with unsaved edits asks first.\n"
    "\n"
    "Keys: Enter opens the selected shader's panel (a surface's first), Up and\n"
    "Down select, Space plays and stops, Left and Right step a frame, Home and\n"
    "End go to the first and last frame, Ctrl+S saves.\n"
    "\n"
    "Options:\n"
    "  --frames A-B       the frames the slider covers (or one frame N); default\n"
    "                     0 to two seconds at the scene's fps\n"
    "  --size WxH         the picture's size (default 480x360)\n"
    "  --module PATH      the shader module to load (default: as info --help says)\n"
    "  --cache-mb N       the most memory the rendered frames hold, in MiB (default\n"
    "                     a quarter of the memory, at most 2048); when the frames\n"
    "                     do not all fit, those far from the slider are dropped\n"
    "  -h, --help         this text\n"
    "\n"
    "Exit codes: 0 closed, 1 module or window failure, 2 bad arguments, scene, or\n"
    "no display.\n";

// The arguments sorted by option but still as text. An empty string stands for an option that was
// not given, which is what runStudio tests before it parses a value or takes a default.
struct StudioArguments {
    std::string scene, module;
    std::string frames, size, cacheMb;
    bool help = false;
};

// An argument that splitArguments returns with an empty option name is the scene. An option given
// twice keeps its last value, while a second scene is refused. Values are not checked here:
// runStudio parses them and puts the option's name before the error.
Result<StudioArguments> parseArguments(std::span<const std::string_view> args) {
    constexpr OptionDef defs[] = {{"help", 'h', false},
                                  {"frames", 0, true},
                                  {"size", 0, true},
                                  {"module", 0, true},
                                  {"cache-mb", 0, true}};
    const Result<std::vector<Argument>> split = splitArguments(args, defs);
    if (!split) return split.error();
    StudioArguments parsed;
    for (const Argument &arg : *split) {
        if (arg.option == "help") parsed.help = true;
        if (arg.option == "frames") parsed.frames = arg.value;
        if (arg.option == "size") parsed.size = arg.value;
        if (arg.option == "module") parsed.module = arg.value;
        if (arg.option == "cache-mb") parsed.cacheMb = arg.value;
        if (!arg.option.empty()) continue;
        if (!parsed.scene.empty())
            return failure("one scene only: '" + arg.value + "' is a second");
        parsed.scene = arg.value;
    }
    // Help stands without a scene, so that the usage can be asked for on its own.
    if (!parsed.help && parsed.scene.empty()) return failure("give a scene file");
    return parsed;
}

constexpr std::size_t mebibyte = std::size_t{1} << 20;

// A quarter of the machine's memory, at most 2 GiB (also on a 32-bit build).
std::size_t defaultCacheBytes() {
    // sysconf returns -1 for a value it cannot tell; the cache then falls back to 512 MiB.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    const unsigned long long most = 2048ULL * mebibyte;
    if (pages <= 0 || pageSize <= 0)
        return static_cast<std::size_t>(std::min(most, 512ULL * mebibyte));
    // Multiplied in 64 bits, since from 4 GiB on the product no longer fits 32. A machine with 4
    // GiB gets 1 GiB; with 16 GiB the quarter is 4 GiB and is cut to 2 GiB, which a 32-bit size_t
    // still holds.
    const unsigned long long quarter =
        static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / 4;
    return static_cast<std::size_t>(std::min(quarter, most));
}

// --cache-mb: a whole number of MiB, 1 to 1048576 (plain digits).
Result<std::size_t> parseCacheMb(const std::string &text) {
    // At most seven digits, as many as 1048576 has, so std::stoull can neither throw nor overflow.
    // Text that fails the test counts as 0 and is refused with it below; "64" gives 67108864
    // bytes.
    const bool digits = !text.empty() && text.size() <= 7 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    const unsigned long long mb = digits ? std::stoull(text) : 0;
    // The last test matters where size_t has 32 bits: 4096 MiB is 2^32 bytes, one more than it
    // holds, so 4095 is the limit that the message names there.
    if (mb < 1 || mb > 1048576 || mb * mebibyte > std::numeric_limits<std::size_t>::max())
        return failure("--cache-mb: '" + text + "' is not a number of MiB from 1 to " +
                       (sizeof(std::size_t) > 4 ? std::string("1048576") : std::string("4095")));
    return static_cast<std::size_t>(mb * mebibyte);
}

int fail(int code, const Error &error) {
    std::fprintf(stderr, "tintaro-host studio: %s\n", describe(error).c_str());
    return code;
}

} // namespace

// Bad arguments, a bad scene and a missing display end with 2, a module or window failure with 1,
// as the usage promises. The size, cache and frames are settled before the window system or the
// module is touched.
int runStudio(std::span<const std::string_view> args) {
    const Result<StudioArguments> parsed = parseArguments(args);
    if (const std::optional<int> code =
            preamble({"tintaro-host studio", studioUsage,
                      "Run 'tintaro-host studio --help' for the options.\n"},
                     parsed))
        return *code;
    studio::StudioOptions options;
    // Small enough that frames come quickly and a panel fits beside the window.
    options.width = 480;
    options.height = 360;
    if (!parsed->size.empty()) {
        const Result<ImageSize> size = parseImageSize(parsed->size);
        if (!size) return fail(2, failure("--size: " + size.error().message));
        options.width = size->width;
        options.height = size->height;
    }
    // The default is replaced by --cache-mb when given, and the frame test below judges whichever
    // holds. A frame takes three bytes a pixel: 480x360 needs 518400 bytes, 8192x8192 needs 192
    // MiB and is refused with a cache of 100.
    options.cacheBytes = defaultCacheBytes();
    if (!parsed->cacheMb.empty()) {
        const Result<std::size_t> bytes = parseCacheMb(parsed->cacheMb);
        if (!bytes) return fail(2, bytes.error());
        options.cacheBytes = *bytes;
    }
    // One frame must fit, or nothing could ever be shown.
    if (const unsigned long long frame =
            3ULL * static_cast<unsigned>(options.width) * static_cast<unsigned>(options.height);
        frame > options.cacheBytes)
        return fail(2,
                    failure("--size " + std::to_string(options.width) + "x" +
                            std::to_string(options.height) + ": one frame needs " +
                            std::to_string((frame + mebibyte - 1) / mebibyte) +
                            " MiB, more than the frame cache's " +
                            std::to_string(options.cacheBytes / mebibyte) + " MiB (--cache-mb)"));
    // Opened before the frames are settled, since the default range is worked out from the scene's
    // fps.
    Result<studio::StudioModel> model = studio::StudioModel::open(parsed->scene);
    if (!model) return fail(2, model.error());
    if (!parsed->frames.empty()) {
        // The frames come back ascending, each once, so a list without gaps spans exactly its own
        // length. "5-8" spans 8 - 5 + 1 = 4 frames and passes; "1-10:2" spans 9 but holds 5 and is
        // refused. "1-3,4-6" passes as 1 to 6.
        const Result<std::vector<int>> frames = parseFrames(parsed->frames);
        if (!frames) return fail(2, failure("--frames: " + frames.error().message));
        // The frame slider runs over one range: a list with gaps or steps has no slider.
        if (frames->back() - frames->front() + 1 != static_cast<int>(frames->size()))
            return fail(2, failure("--frames: the studio takes one range A-B or a frame N, not \"" +
                                   parsed->frames + "\""));
        options.firstFrame = frames->front();
        options.lastFrame = frames->back();
    } else {
        // Scenes give no frame range; two seconds is what the animated examples last.
        options.lastFrame = static_cast<int>(std::lround(2 * model->scene().fps));
        // At 24 fps the range ends at frame 48. An fps that would put the end below 0 or past
        // maxFrame leaves frame 0 as the last.
        if (options.lastFrame < 0 || options.lastFrame > maxFrame) options.lastFrame = 0;
    }
    for (const Error &warning : model->scene().warnings)
        std::fprintf(stderr, "tintaro-host studio: warning: %s\n", describe(warning).c_str());
    options.module = parsed->module.empty() ? defaultModulePath() : parsed->module;
    // Comes before the module is loaded, so that without a display the command ends with 2
    // whatever the module is like.
    if (const Result<void> video = studio::startStudioVideo(); !video)
        return fail(2, video.error());
    // Kept in a local until the window has closed, because the window works with the ops taken
    // from it.
    const Result<ShaderServer> server = startShaderServer(options.module);
    if (!server) return fail(1, server.error());
    if (const Result<void> shown = studio::runStudio(*model, server->ops, options); !shown)
        return fail(1, shown.error());
    return 0;
}

} // namespace tintaro::host
