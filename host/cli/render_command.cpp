// tintaro-host render: loads the module, reads a scene (or the built-in demo)
// and renders frames to PNG files.
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "host/cli/commands.h"
#include "host/loader/shader_server.h"
#include "host/renderer/demo_scene.h"
#include "host/renderer/output_pattern.h"
#include "host/renderer/render_options.h"
#include "host/renderer/renderer.h"
#include "host/renderer/scene_parse.h"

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

std::optional<Scene> readScene(const RenderOptions &options, std::string &error) {
    return options.scene.empty() ? demoScene(error) : loadSceneFile(options.scene, error);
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
    std::string error;
    const std::string modulePath = options.module.empty() ? TINTARO_DEFAULT_MODULE : options.module;
    std::optional<ShaderServer> server = startShaderServer(modulePath, error);
    if (!server) {
        std::fprintf(stderr, "tintaro-host render: %s\n", error.c_str());
        return 1;
    }
    Renderer renderer(scene, server->ops);
    renderer.setTimed(options.stats);
    if (!renderer.start(error)) {
        std::fprintf(stderr, "tintaro-host render: %s\n", error.c_str());
        return 1;
    }
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const int total = options.lastFrame - options.firstFrame + 1;
    Image image;
    for (int frame = options.firstFrame; frame <= options.lastFrame; ++frame) {
        renderer.renderFrame(frame, options.width, options.height, image);
        const std::string path = pattern.path(frame);
        if (!writePng(image, path, error)) {
            if (terminal) std::fputc('\n', stderr);
            std::fprintf(stderr, "tintaro-host render: %s\n", error.c_str());
            return 1;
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
    std::string error;
    const std::optional<RenderOptions> options = parseRenderOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "tintaro-host render: %s\n%s", error.c_str(), renderUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(renderUsage, stdout);
        return 0;
    }
    const std::optional<OutputPattern> pattern = parseOutputPattern(options->output, error);
    if (pattern && !pattern->hasField && options->lastFrame > options->firstFrame)
        error = "output name '" + options->output +
                "' needs one %d field (e.g. out_%04d.png) for several frames";
    if (!pattern || !error.empty()) {
        std::fprintf(stderr, "tintaro-host render: %s\n", error.c_str());
        return 2;
    }
    const std::optional<Scene> scene = readScene(*options, error);
    if (!scene) {
        std::fprintf(stderr, "tintaro-host render: %s\n", error.c_str());
        return 2;
    }
    return renderFrames(*options, *scene, *pattern);
}

} // namespace tintaro::host
