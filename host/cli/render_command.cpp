// tintaro-host render: loads the module, reads a scene (or the built-in demo)
// and renders frames to PNG files, in this process or in worker processes.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/cli/arguments.h"
#include "host/cli/commands.h"
#include "host/cli/default_module.h"
#include "host/cli/output_pattern.h"
#include "host/cli/render_options.h"
#include "host/cli/tile_queue.h"
#include "host/files/atomic_file.h"
#include "host/image/png_check.h"
#include "host/loader/shader_server.h"
#include "host/process/child.h"
#include "host/process/workers.h"
#include "host/raycast/renderer.h"
#include "host/scene/demo_scene.h"
#include "host/scene/names.h"
#include "host/scene/scene_parse.h"

namespace tintaro::host {
namespace {

constexpr const char *renderUsage =
    "usage: tintaro-host render [SCENE.json] [-o OUT.png] [options]\n"
    "\n"
    "Renders a scene file, or the built-in demo scene when none is given.\n"
    "Options take their value as '--opt value' or '--opt=value'.\n"
    "\n"
    "Options:\n"
    "  -o, --output PATH  output PNG, ending in .png (default render.png); for\n"
    "                     several frames a pattern with one %d field, e.g.\n"
    "                     out_%04d.png\n"
    "  --frames LIST      the frames to render: N, A-B, or every S-th frame A-B:S,\n"
    "                     joined by commas (1-100:2,150); time of frame n is\n"
    "                     n / fps (scene field, default 30)\n"
    "  --resume           skip frames whose picture is already there and whole\n"
    "  --size WxH         image size (default 640x480)\n"
    "  --samples N        N x N rays per pixel, 1 to 16 (default 1): anti-aliasing\n"
    "  -j, --jobs N       render the frames in N worker processes, 1 to 64; a single\n"
    "                     frame is split into tiles rendered by N processes\n"
    "  --png-compression fast|default|small\n"
    "                     a picture's bytes against the CPU spent on them (default:\n"
    "                     default): fast files are about 15% larger, small ones\n"
    "                     about 20% smaller for some 20 times the CPU\n"
    "  --stats            print samples and times, and per surface the channels\n"
    "                     in use and how many samples each one changed (one\n"
    "                     process: not with -j)\n"
    "  --dump-scene       print the built-in demo scene as a scene file and exit\n"
    "  --module PATH      the shader module to load (default: as info --help says)\n"
    "  -h, --help         this text\n"
    "\n"
    "Limits: each side of --size 1 to 16384 and at most 8192x8192 pixels in all;\n"
    "frames 0 to 1000000; maxDepth 16; 64 reflection and transparency rays a pixel (deeper\n"
    "bounces are left out, with a warning); JSON nested 64 levels at most; shader\n"
    "instances 1 GiB together; see examples/README.md.\n"
    "\n"
    "When standard output is not a terminal, each finished frame is followed by\n"
    "a line 'openjd_progress: P' (P percent of the frames done), as job engines\n"
    "read it. SIGTERM or SIGINT stops the render at the next pixel row, in every\n"
    "worker, and leaves no unfinished picture.\n"
    "\n"
    "Exit codes: 0 done, 1 module or output failure, 2 bad arguments or scene,\n"
    "143 cancelled by SIGTERM, 130 by SIGINT.\n";

// The signal that cancels the render, 0 while none came. The handler only
// sets it: renderers look at it before every pixel row, and a parent passes
// it on to its workers.
volatile std::sig_atomic_t cancelSignal = 0;

void onCancel(int signal) { cancelSignal = signal; }

void catchCancel() {
    struct sigaction action {};
    action.sa_handler = onCancel;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a parent waiting on its workers wakes to pass it on
    sigaction(SIGTERM, &action, nullptr);
    // A shell starts background commands with SIGINT ignored, so that Ctrl+C
    // spares them; that choice is kept.
    struct sigaction before {};
    if (sigaction(SIGINT, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
        sigaction(SIGINT, &action, nullptr);
}

// The shell's code for a death by the signal, which engines read as cancelled.
int cancelledCode() { return 128 + static_cast<int>(cancelSignal); }

// The signal that killed a worker, or that it caught and stopped for (its
// exit code cancelledCode's) when it came to the worker alone; 0 for none.
int killingSignal(const process::Ending &ending) {
    if (ending.signalled()) return ending.signal();
    if (cancelSignal != 0 || !ending.exited()) return 0;
    const int code = ending.code();
    return code == 128 + SIGTERM || code == 128 + SIGINT ? code - 128 : 0;
}

// Says where a run of frames stopped: frames[0..done) are written.
int reportCancel(std::span<const int> frames, std::size_t done) {
    const std::string at = std::to_string(frames[done]);
    if (done == 0)
        std::fprintf(stderr, "tintaro-host render: cancelled at frame %s; no frames written\n",
                     at.c_str());
    else // "frames 4..4" too, so that one form is read
        std::fprintf(stderr, "tintaro-host render: cancelled at frame %s; frames %d..%d written\n",
                     at.c_str(), frames[0], frames[done - 1]);
    return cancelledCode();
}

// Worker processes 0..workers-1, worker w running work(w, report) and
// exiting with the code it returns; report(value) reaches the parent, which
// calls progress(value) for each and passes a cancelling signal on to the
// workers once it comes. A worker that cannot start is said and the rest
// are not started. Returns the ends of those that started, in order.
struct Crew {
    std::vector<process::Ending> endings;
    bool allStarted = true;
};
using WorkerBody = std::function<int(int w, const std::function<void(int)> &report)>;
Result<Crew> runWorkers(int workers, const WorkerBody &work,
                        const std::function<void(int)> &progress) {
    Result<process::Workers> crew = process::Workers::open();
    if (!crew) return crew.error();
    Crew result;
    for (int w = 0; w < workers; ++w) {
        const Result<void> started =
            crew->start([&, w](const std::function<void(int)> &report) { return work(w, report); });
        if (!started) {
            std::fprintf(stderr, "tintaro-host render: cannot start a worker: %s\n",
                         started.error().message.c_str());
            result.allStarted = false;
            break;
        }
    }
    result.endings = crew->collect(progress, &cancelSignal);
    return result;
}

Result<Scene> readScene(const RenderOptions &options) {
    return options.scene.empty() ? demoScene() : loadSceneFile(options.scene);
}

int fail(int code, const Error &error) {
    std::fprintf(stderr, "tintaro-host render: %s\n", describe(error).c_str());
    return code;
}

void warn(const std::vector<Error> &warnings) {
    for (const Error &warning : warnings)
        std::fprintf(stderr, "tintaro-host render: warning: %s\n", describe(warning).c_str());
}

// A count of pieces done (frames, or the tiles of one frame): a bar on a
// terminal and, when a program reads stdout, progress lines for it.
class ProgressBar {
  public:
    ProgressBar(int total, const char *unit, bool engineLines)
        : total_(total < 1 ? 1 : total), unit_(unit), terminal_(isatty(STDERR_FILENO) == 1),
          engine_(engineLines && isatty(STDOUT_FILENO) != 1) {}

    void step() {
        ++done_;
        if (engine_) std::printf("openjd_progress: %d\n", done_ * 100 / total_);
        std::fflush(stdout);
        if (!terminal_) return;
        constexpr int barWidth = 30;
        const int filled = done_ * barWidth / total_;
        std::fprintf(stderr, "\r[%.*s%.*s] %d/%d %s", filled, "##############################",
                     barWidth - filled, "..............................", done_, total_, unit_);
        if (done_ == total_) std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    // Ends a bar cut short, so that a message starts on a line of its own.
    void interrupt() const {
        if (terminal_ && done_ < total_) std::fputc('\n', stderr);
    }
    bool terminal() const { return terminal_; }

  private:
    int total_;
    int done_ = 0;
    const char *unit_;
    bool terminal_;
    bool engine_;
};

// Progress over all frames: a bar on a terminal, else one line per picture.
class Progress {
  public:
    // One frame alone has no step between 0 and 100 to tell a program: it gets no progress lines.
    Progress(int total, const OutputPattern &pattern)
        : bar_(total, "frames", total > 1), pattern_(pattern) {}

    void frameDone(int frame) {
        if (!bar_.terminal())
            std::printf("wrote %s\n", escapeControls(pattern_.path(frame)).c_str());
        bar_.step();
    }
    void interrupt() const { bar_.interrupt(); }
    // After a bar, the pictures are named once.
    void summary(const std::vector<int> &frames) const {
        if (!bar_.terminal()) return;
        if (frames.size() == 1)
            std::printf("wrote %s\n", escapeControls(pattern_.path(frames.front())).c_str());
        else
            std::printf("wrote %zu frames, %s to %s\n", frames.size(),
                        escapeControls(pattern_.path(frames.front())).c_str(),
                        escapeControls(pattern_.path(frames.back())).c_str());
    }

  private:
    ProgressBar bar_;
    const OutputPattern &pattern_;
};

std::string channelList(uint32_t bits) {
    std::string list;
    for (int i = 0; i < channelCount; ++i)
        if ((bits >> i & 1) != 0) list.append(list.empty() ? "" : ", ").append(names::channels[i]);
    return list.empty() ? "none" : list;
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
    for (const SurfaceStats &surface : stats.surfaces) {
        std::printf("surface '%s': %llu shaded samples, channels in use: %s\n",
                    escapeControls(surface.name).c_str(),
                    static_cast<unsigned long long>(surface.samples),
                    channelList(surface.channelsInUse).c_str());
        for (int i = 0; i < channelCount; ++i) {
            const uint64_t changed = surface.changed[static_cast<std::size_t>(i)];
            if ((surface.channelsInUse >> i & 1) == 0 && changed == 0) continue;
            std::printf("  %-13s changed in %llu samples\n", names::channels[i],
                        static_cast<unsigned long long>(changed));
        }
    }
}

// Renders frames with the module loaded once; after each written picture
// calls done(frame). lead: the first run, which tells the warnings. Returns
// the exit code.
template <class Done>
int renderRange(const RenderOptions &options, const Scene &scene, const OutputPattern &pattern,
                std::span<const int> frames, bool lead, Done &&done, RenderStats *stats) {
    const std::string modulePath = options.module.empty() ? defaultModulePath() : options.module;
    const Result<ShaderServer> server = startShaderServer(modulePath);
    if (!server) return fail(1, server.error());
    Renderer renderer(scene, server->ops);
    renderer.setTimed(options.stats);
    renderer.setSamples(options.samples);
    renderer.setCancelFlag(&cancelSignal);
    if (const Result<void> started = renderer.start(); !started) return fail(1, started.error());
    if (lead) warn(renderer.warnings()); // once, not by every worker
    Image image;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int frame = frames[i];
        if (!renderer.renderFrame(frame, options.width, options.height, image))
            return reportCancel(frames, i);
        if (const Result<void> written =
                writePng(image, pattern.path(frame), options.compression, &cancelSignal);
            !written)
            return cancelSignal != 0 ? reportCancel(frames, i) : fail(1, written.error());
        done(frame);
    }
    if (const uint64_t cut = renderer.stats().pixelsOverBudget; cut > 0)
        std::fprintf(stderr,
                     "tintaro-host render: warning: %llu pixels reached the budget of %d "
                     "reflection and transparency rays; their deeper bounces were left out\n",
                     static_cast<unsigned long long>(cut), secondaryRayBudget);
    if (stats != nullptr) *stats = renderer.stats();
    return 0;
}

int renderSerial(const RenderOptions &options, const Scene &scene, const OutputPattern &pattern,
                 const std::vector<int> &frames) {
    const auto start = std::chrono::steady_clock::now();
    Progress progress(static_cast<int>(frames.size()), pattern);
    RenderStats stats;
    const int code = renderRange(
        options, scene, pattern, frames, true, [&](int frame) { progress.frameDone(frame); },
        &stats);
    if (code != 0) {
        progress.interrupt();
        return code;
    }
    progress.summary(frames);
    if (options.stats)
        printStats(stats,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}

// The frames in contiguous runs, one per worker process. Each worker loads
// the module once and tells the parent of every finished frame through a
// pipe, so that one progress bar covers all frames. The module allows one
// sample at a time per process, hence processes, not threads.
int renderInWorkers(const RenderOptions &options, const Scene &scene, const OutputPattern &pattern,
                    const std::vector<int> &frames) {
    const int total = static_cast<int>(frames.size());
    const int workers = options.jobs < total ? options.jobs : total;
    std::vector<std::span<const int>> runs;
    std::size_t next = 0;
    for (int w = 0; w < workers; ++w) {
        const int count = total / workers + (w < total % workers ? 1 : 0);
        runs.emplace_back(frames.data() + next, static_cast<std::size_t>(count));
        next += static_cast<std::size_t>(count);
    }
    Progress progress(total, pattern);
    const Result<Crew> crew = runWorkers(
        workers,
        [&](int w, const std::function<void(int)> &report) {
            return renderRange(options, scene, pattern, runs[static_cast<std::size_t>(w)], w == 0,
                               report, nullptr);
        },
        [&](int frame) { progress.frameDone(frame); });
    if (!crew) return fail(1, crew.error());
    int code = crew->allStarted ? 0 : 1;
    std::string killed;
    for (std::size_t w = 0; w < crew->endings.size(); ++w) {
        const process::Ending &ending = crew->endings[w];
        const int result = ending.exited() ? ending.code() : 1;
        if (result != 0 && code == 0) code = result;
        // A worker that dies by a signal says nothing itself.
        if (const int signal = killingSignal(ending); signal != 0) {
            const std::vector<int> run(runs[w].begin(), runs[w].end());
            const std::string frames = (run.size() == 1 ? "frame " : "frames ") + framesText(run);
            killed += "tintaro-host render: the worker rendering " + frames + " was killed by " +
                      process::signalName(signal) + "\n";
        }
    }
    if (cancelSignal != 0) { // each worker has said where it stopped
        progress.interrupt();
        return cancelledCode();
    }
    if (code != 0) {
        progress.interrupt();
        std::fputs(killed.c_str(), stderr);
        return code;
    }
    progress.summary(frames);
    return 0;
}

// A picture written over a file the render reads would destroy its own
// input (a slip of -o, or a pattern that comes out as the scene's name).
Result<void> outputsApart(const RenderOptions &options, const OutputPattern &pattern,
                          const Scene &scene) {
    struct Input {
        std::string what;
        struct stat identity;
    };
    std::vector<Input> inputs;
    const auto add = [&](const std::string &what, const std::string &path) {
        struct stat identity {};
        if (!path.empty() && ::stat(path.c_str(), &identity) == 0)
            inputs.push_back({what + " " + quotedInput(path), identity});
    };
    add("the scene file", options.scene);
    add("the module", options.module.empty() ? defaultModulePath() : options.module);
    for (const std::string &preset : scene.presets)
        add("the preset", preset);
    for (const int frame : options.frames) {
        const std::string path = pattern.path(frame);
        struct stat identity {};
        if (::stat(path.c_str(), &identity) != 0) continue;
        for (const Input &input : inputs)
            if (input.identity.st_dev == identity.st_dev &&
                input.identity.st_ino == identity.st_ino)
                return failure("output " + quotedInput(path) + " is " + input.what +
                               " this render reads; not written");
    }
    return {};
}

// ---- One frame in tiles ------------------------------------------------------

// Worker w: loads the module once, updates the frame once, then takes bands
// from the queue until none is left, tracing and encoding each into the
// shared memory and telling the parent of it through the pipe. Returns the
// exit code.
int renderBands(const RenderOptions &options, const Scene &scene, const SharedBands &shared,
                bool fixedDeal, int frame, int w, const std::function<void(int)> &report) {
    const std::string modulePath = options.module.empty() ? defaultModulePath() : options.module;
    const Result<ShaderServer> server = startShaderServer(modulePath);
    if (!server) return fail(1, server.error());
    Renderer renderer(scene, server->ops);
    renderer.setSamples(options.samples);
    renderer.setCancelFlag(&cancelSignal);
    if (const Result<void> started = renderer.start(); !started) return fail(1, started.error());
    if (w == 0) warn(renderer.warnings()); // once, not by every worker
    renderer.beginFrame(frame);
    const PngLayout &layout = shared.layout();
    Image band;
    band.width = layout.width;
    int turn = 0;
    const auto next = [&] { return fixedDeal ? shared.dealt(w, turn++) : shared.take(); };
    for (int b = next(); b >= 0; b = next()) {
        const int first = layout.bandFirstRow(b);
        band.height = layout.bandEndRow(b) - first;
        band.rgb.assign(layout.rowBytes() * static_cast<std::size_t>(band.height), 0);
        if (!renderer.traceRows(layout.width, layout.height, first, first + band.height, band))
            return cancelledCode(); // the parent says it, once
        const Result<PngBand> encoded = encodeBand(layout, b, band.rgb.data(), shared.room(b));
        if (!encoded) return fail(1, encoded.error());
        shared.record(b) = *encoded;
        report(b);
    }
    shared.overBudget(w) = renderer.stats().pixelsOverBudget;
    return 0;
}

// One frame split into tiles of whole rows (the bands of its PNG), rendered
// and encoded by worker processes and joined here. Every pixel is as in a
// serial render, and the file byte for byte, except, by the linking rule, a
// slave sample whose last master sample lies in another worker's tile
// (README, "Frames in parallel").
int renderTilesInWorkers(const RenderOptions &options, const Scene &scene,
                         const OutputPattern &pattern, int frame) {
    const PngLayout layout{options.width, options.height, 3, options.compression};
    const int tiles = layout.bands();
    const int workers = options.jobs < tiles ? options.jobs : tiles;
    const SharedBands shared(layout, bandsByCost(scene, layout), workers);
    const bool fixedDeal = mayHaveSlaves(scene);
    if (!shared.mapped())
        return fail(1, failure(std::string("cannot map the frame: ") + std::strerror(errno)));
    // The picture is named once it is written.
    ProgressBar progress(tiles, "tiles", true);
    const Result<Crew> crew = runWorkers(
        workers,
        [&](int w, const std::function<void(int)> &report) {
            return renderBands(options, scene, shared, fixedDeal, frame, w, report);
        },
        [&](int) { progress.step(); });
    if (!crew) return fail(1, crew.error());
    int code = crew->allStarted ? 0 : 1;
    for (const process::Ending &ending : crew->endings) {
        if (const int signal = killingSignal(ending); signal != 0 && code == 0) {
            progress.interrupt();
            std::fprintf(stderr,
                         "tintaro-host render: a worker rendering tiles of frame %d was killed by "
                         "%s\n",
                         frame, process::signalName(signal).c_str());
        }
        const int result = ending.exited() ? ending.code() : 1;
        if (result != 0 && code == 0) code = result;
    }
    if (cancelSignal != 0) {
        progress.interrupt();
        const int frames[] = {frame};
        return reportCancel(frames, 0);
    }
    if (code == 0 && !shared.complete()) { // a worker that exited 0 without its bands
        progress.interrupt();
        std::fprintf(stderr, "tintaro-host render: the workers left tiles of frame %d undone\n",
                     frame);
        code = 1;
    }
    if (code != 0) {
        progress.interrupt();
        return code;
    }
    uint64_t cut = 0;
    for (int w = 0; w < workers; ++w)
        cut += shared.overBudget(w);
    if (cut > 0)
        std::fprintf(stderr,
                     "tintaro-host render: warning: %llu pixels reached the budget of %d "
                     "reflection and transparency rays; their deeper bounces were left out\n",
                     static_cast<unsigned long long>(cut), secondaryRayBudget);
    const std::string path = pattern.path(frame);
    if (const Result<void> written = writeFile(path, shared.join(), pictureRule(&cancelSignal));
        !written) {
        if (cancelSignal == 0) return fail(1, written.error());
        const int frames[] = {frame};
        return reportCancel(frames, 0);
    }
    std::printf("wrote %s\n", escapeControls(path).c_str());
    return 0;
}

} // namespace

int runRender(std::span<const std::string_view> args) {
    const Result<RenderOptions> options = parseRenderOptions(args);
    if (const std::optional<int> code =
            preamble({"tintaro-host render", renderUsage,
                      "Run 'tintaro-host render --help' for the options.\n"},
                     options))
        return *code;
    if (options->dumpScene) {
        if (!options->scene.empty())
            return fail(2, failure("--dump-scene prints the built-in demo; give no scene"));
        const std::string_view text = demoSceneText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    if (options->stats && options->jobs > 1)
        return fail(2, failure("--stats measures one process; leave out -j"));
    const Result<OutputPattern> pattern = parseOutputPattern(options->output);
    if (!pattern) return fail(2, pattern.error());
    if (!pattern->hasField && options->frames.size() > 1)
        return fail(2, failure("output name '" + options->output +
                               "' needs one %d field (e.g. out_%04d.png) for several frames"));
    const Result<Scene> scene = readScene(*options);
    if (!scene) return fail(2, scene.error());
    if (const Result<void> apart = outputsApart(*options, *pattern, *scene); !apart)
        return fail(2, apart.error());
    warn(scene->warnings);
    std::vector<int> frames;
    for (const int frame : options->frames) {
        const std::string path = pattern->path(frame);
        // What a killed render of the frame left; a live one's is kept.
        if (const std::string stale = removeStaleTemporary(path); !stale.empty())
            std::printf("removed %s, left by an unfinished write of %s\n",
                        escapeControls(stale).c_str(), escapeControls(path).c_str());
        if (!options->resume || !isWholePng(path, options->width, options->height))
            frames.push_back(frame);
    }
    // A frame that is a link to a file other than a picture is refused now,
    // not after the frames before it are rendered.
    for (const int frame : frames)
        if (const Result<void> link = checkLink(pattern->path(frame), pictureRule()); !link)
            return fail(1, link.error());
    if (frames.empty()) {
        std::printf("all %zu frames are already written; nothing to render\n",
                    options->frames.size());
        return 0;
    }
    if (frames.size() < options->frames.size())
        std::printf("resuming: %zu of %zu frames already written\n",
                    options->frames.size() - frames.size(), options->frames.size());
    catchCancel();
    if (options->jobs > 1 && frames.size() > 1)
        return renderInWorkers(*options, *scene, *pattern, frames);
    if (options->jobs > 1) return renderTilesInWorkers(*options, *scene, *pattern, frames.front());
    return renderSerial(*options, *scene, *pattern, frames);
}

} // namespace tintaro::host
