// What a picture's PNG costs against rendering it: frames of
// examples/morph.json at 640x480 (and the demo still at 1920x1080) rendered
// once, then encoded by the banded encoder at each --png-compression and by
// the libpng calls the host used before (the size asked first, then the
// picture: two encodes). Counters: bytes per picture, and the encoding's
// share of the frame's CPU (render + encode) for the morph frames.
//
// Measured when the default was chosen (15 cores, load average 10, medians
// of 5; frames 0, 12, 24, 36 of morph.json at 640x480, rendering 28-29 ms):
//   libpng twice (before)          27-40 ms   37-59 KB   49-58 % of the frame
//   fast    (zlib 1, RLE, Up)      2.0-2.7 ms 60-83 KB
//   default (zlib 1, RLE, Paeth)   3.1-3.9 ms 52-73 KB   10-12 % of the frame
//   small   (zlib 9, adaptive)     71-96 ms   37-60 KB
// and the 1920x1080 demo (--samples 3, 2.9 s to render): 199 ms and 327 KB
// before, 22 ms and 366 KB at the default. zlib 3 to 6 with filters chosen
// per row took 7-18 ms for 38-77 KB: above a quarter of the render for
// files little smaller.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/image/png_writer.h"
#include "host/loader/shader_server.h"
#include "host/raycast/renderer.h"
#include "host/scene/demo_scene.h"
#include "host/scene/scene_parse.h"

namespace {

using namespace tintaro::host;

struct Frame {
    Image image;
    double renderSeconds = 0; // CPU of tracing it, one process
};

// Renders each picture once, on first use.
const Frame &frame(const std::string &what) {
    static std::map<std::string, Frame> frames;
    if (auto found = frames.find(what); found != frames.end()) return found->second;
    static Result<ShaderServer> server = startShaderServer(TINTARO_MODULE_PATH);
    Frame &made = frames[what];
    if (!server) return made;
    const bool demo = what == "demo";
    static Result<Scene> morph = loadSceneFile(TINTARO_SOURCE_DIR "/examples/morph.json");
    static Result<Scene> still = demoScene();
    const Result<Scene> &scene = demo ? still : morph;
    if (!scene) return made;
    Renderer renderer(*scene, server->ops);
    renderer.setSamples(demo ? 3 : 1);
    if (!renderer.start()) return made;
    const int number = demo ? 0 : std::stoi(what.substr(6));
    renderer.renderFrame(number, demo ? 1920 : 640, demo ? 1080 : 480, made.image);
    made.renderSeconds = renderer.stats().renderSeconds;
    return made;
}

std::vector<uint8_t> libpngTwice(const Image &image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&png, nullptr, &size, 0, image.rgb.data(), 0, nullptr);
    std::vector<uint8_t> bytes(size);
    png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

// Whether libpng reads the file back as the picture.
bool decodesTo(const std::vector<uint8_t> &file, const Image &image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, file.data(), file.size()) == 0) return false;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) != 0 &&
           pixels == image.rgb;
}

// encoder: -1 libpng twice, else a PngCompression.
void encode(benchmark::State &state, const std::string &what, int encoder) {
    const Frame &picture = frame(what);
    if (picture.image.rgb.empty()) {
        state.SkipWithError("no picture rendered");
        return;
    }
    const auto run = [&] {
        if (encoder < 0) return libpngTwice(picture.image);
        Result<std::vector<uint8_t>> bytes =
            encodePng(picture.image, static_cast<PngCompression>(encoder));
        return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
    };
    std::vector<uint8_t> file = run();
    if (!decodesTo(file, picture.image)) {
        state.SkipWithError("does not decode to the picture");
        return;
    }
    for (auto _ : state) {
        file = run();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(file.size());
    state.counters["render_ms"] = picture.renderSeconds * 1e3;
}

void registerAll() {
    const std::pair<const char *, int> encoders[] = {
        {"libpng_twice", -1},
        {"fast", static_cast<int>(PngCompression::fast)},
        {"default", static_cast<int>(PngCompression::standard)},
        {"small", static_cast<int>(PngCompression::small)}};
    for (const char *what : {"morph_0", "morph_12", "morph_24", "morph_36", "demo"})
        for (const auto &[name, encoder] : encoders)
            benchmark::RegisterBenchmark(
                (std::string("Encode/") + what + "/" + name).c_str(),
                [what = std::string(what), encoder = encoder](benchmark::State &state) {
                    encode(state, what, encoder);
                })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char **argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
