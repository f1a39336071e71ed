// tintaro-host render: loads the module, reads a scene (or the built-in demo)
// and renders frames to PNG files.
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "host/cli/commands.h"
#include "host/cli/output_pattern.h"
#include "host/cli/render_options.h"
#include "host/loader/shader_server.h"
#include "host/raycast/renderer.h"
#include "host/scene/demo_scene.h"
#include "host/scene/scene_parse.h"

namespace tintaro::host {
namespace {

constexpr const char *renderUsage =
    "usage: tintaro-host render [SCENE.json] [-o OUT.png] [options]\n"
    "\n"
    "Renders a scene file, or the built-in demo scene when none is given.\n"
    "\n"
    "Options:\n"
    "  -o, --output PATH  output PNG (default render.png); for several frames a\n"
    "                     pattern with one %d field, e.g. out_%04d.png\n"
    "  --frames A-B       render frames A to B (or one frame N); time of frame n\n"
    "                     is n / fps (scene field, default 30)\n"
    "  --size WxH         image size (default 640x480)\n"
    "  --stats            print samples, time in evaluate and in the whole render\n"
    "  --module PATH      the shader module to load (default: the one built here)\n"
    "  -h, --help         this text\n"
    "\n"
    "Exit codes: 0 done, 1 module or output failure, 2 bad arguments or scene.\n";

Result<Scene> readScene(const RenderOptions &options) {
    return options.scene.empty() ? demoScene() : loadSceneFile(options.scene);
}

int fail(int code, const Error &error) {
    std::fprintf(stderr, "tintaro-host render: %s\n", describe(error).c_str());
    return code;
}

void showProgress(bool terminal, int done, int total, const std::string &path) {
    if (!terminal) {
        std::printf("wrote %s\n", path.c_str());
        return;
    }
    constexpr int barWidth = 30;
    const int filled = done * barWidth / total;
    std::fprintf(stderr, "\r[%.*s%.*s] %d/%d frames", filled, "##############################",
                 barWidth - filled, "..............................", done, total);
    if (done == total) std::fprintf(stderr, "\n");
    std::fflush(stderr);
}

// totalSeconds: the whole command, module loading and PNG writing included.
void printStats(const RenderStats &stats, double totalSeconds) {
    const double share =
        stats.renderSeconds > 0 ? 100 * stats.evaluateSeconds / stats.renderSeconds : 0;
    const double rate =
        stats.renderSeconds > 0 ? static_cast<double>(stats.samples) / stats.renderSeconds : 0;
    std::printf("frames:   %d\n", stats.frames);
    std::printf("samples:  %llu evaluate calls (%.0f per second of render)\n",
                static_cast<unsigned long long>(stats.samples), rate);
    std::printf("evaluate: %.4f s (%.1f%% of the render)\n", stats.evaluateSeconds, share);
    std::printf("render:   %.4f s (frame updates and tracing)\n", stats.renderSeconds);
    std::printf("total:    %.4f s (with loading the module and writing the pictures)\n",
                totalSeconds);
}

int renderFrames(const RenderOptions &options, const Scene &scene, const OutputPattern &pattern) {
    const auto start = std::chrono::steady_clock::now();
    const std::string modulePath = options.module.empty() ? TINTARO_DEFAULT_MODULE : options.module;
    const Result<ShaderServer> server = startShaderServer(modulePath);
    if (!server) return fail(1, server.error());
    Renderer renderer(scene, server->ops);
    renderer.setTimed(options.stats);
    if (const Result<void> started = renderer.start(); !started) return fail(1, started.error());
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const int total = options.lastFrame - options.firstFrame + 1;
    Image image;
    for (int frame = options.firstFrame; frame <= options.lastFrame; ++frame) {
        renderer.renderFrame(frame, options.width, options.height, image);
        const std::string path = pattern.path(frame);
        if (const Result<void> written = writePng(image, path); !written) {
            if (terminal) std::fputc('\n', stderr);
            return fail(1, written.error());
        }
        showProgress(terminal, frame - options.firstFrame + 1, total, path);
    }
    if (options.stats)
        printStats(renderer.stats(),
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}

} // namespace

int runRender(std::span<const std::string_view> args) {
    const Result<RenderOptions> options = parseRenderOptions(args);
    if (!options) {
        std::fprintf(stderr, "tintaro-host render: %s\n%s", describe(options.error()).c_str(),
                     renderUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(renderUsage, stdout);
        return 0;
    }
    const Result<OutputPattern> pattern = parseOutputPattern(options->output);
    if (!pattern) return fail(2, pattern.error());
    if (!pattern->hasField && options->lastFrame > options->firstFrame)
        return fail(2, failure("output name '" + options->output +
                               "' needs one %d field (e.g. out_%04d.png) for several frames"));
    const Result<Scene> scene = readScene(*options);
    if (!scene) return fail(2, scene.error());
    return renderFrames(*options, *scene, *pattern);
}

} // namespace tintaro::host
