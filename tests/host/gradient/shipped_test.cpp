// Every palette GMT installs (Debian's gmt-common) and every gradient GIMP
// installs (gimp-data), where they are installed: each is read, none refused,
// and each reading is held against the program's own samples of it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>

#include "host/gradient/source.h"
#include "tests/host/gradient/gradient_fixtures.h"

namespace tintaro::host::gradient {
namespace {

namespace fs = std::filesystem;

// The program's samples: per file, entry and r, g, b, a in 0..255.
using Expected = std::vector<std::pair<int, Rgba>>;

// Reads one file per line: its kind, its name, then one "r,g,b,a" field per sampled entry. The
// fields are split at whitespace, so a name in this list cannot contain a space. The map's key is
// kind and name joined by a colon, which the test rebuilds for its lookup.
std::map<std::string, Expected> shippedSamples() {
    std::ifstream in(test::fixturePath("shipped_samples.txt"));
    std::map<std::string, Expected> out;
    std::vector<int> entries;
    for (int e = 0; e < tableSize; e += 16)
        entries.push_back(e);
    // Steps of 16 end at 240, so the last entry, 255, is added by hand: 17 samples per file.
    entries.push_back(tableSize - 1);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, file, value;
        fields >> kind >> file;
        Expected &samples = out[kind + ":" + file];
        for (int e : entries) {
            Rgba c;
            fields >> value;
            // A field that is not four numbers yields no sample but still uses up its column, so
            // the fields after it keep their entries.
            if (std::sscanf(value.c_str(), "%lf,%lf,%lf,%lf", &c.r, &c.g, &c.b, &c.a) == 4)
                samples.emplace_back(e, c);
        }
    }
    return out;
}

// One program's set of files. The kind is both the format name given to readGradient and the
// prefix of the key in the expected samples.
struct Installed {
    const char *kind, *folder, *extension;
    // How far a sample may be from the program's, in levels: GMT writes whole levels, GIMP's
    // samples were kept to three decimals.
    double levels;
};

TEST(Shipped, EveryInstalledPaletteAndGradientIsReadAsItsProgramDrawsIt) {
    // Rounding to a whole level is off by at most 0.5, and 1e-6 absorbs floating point error.
    // Rounding to three decimals is off by at most 0.0005, well inside 0.0015.
    const Installed sets[] = {{"cpt", "/usr/share/gmt/cpt", ".cpt", 0.5 + 1e-6},
                              {"ggr", "/usr/share/gimp/2.0/gradients", ".ggr", 0.0015}};
    const std::map<std::string, Expected> expected = shippedSamples();
    int found = 0;
    for (const Installed &set : sets) {
        // Either program may be missing; the other's files are still tested.
        if (!fs::is_directory(set.folder)) continue;
        std::vector<fs::path> files;
        for (const auto &entry : fs::recursive_directory_iterator(set.folder))
            if (entry.is_regular_file() && entry.path().extension() == set.extension)
                files.push_back(entry.path());
        // Directory iteration has no specified order; sorting keeps the printout and the first
        // failure the same from run to run.
        std::sort(files.begin(), files.end());
        for (const fs::path &path : files) {
            ++found;
            // The path below the set's folder with forward slashes, as it must match the names in
            // the sample list.
            const std::string rel = fs::relative(path, set.folder).generic_string();
            std::ifstream in(path, std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            const Result<Source> s = readGradient(bytes, set.kind, rel, {});
            ASSERT_TRUE(s.ok()) << describe(s.error());
            // Checked for files without program samples too. Written as comparisons that must
            // hold, so a NaN fails as well.
            for (const Rgba &c : s->samples)
                ASSERT_TRUE(c.r >= 0 && c.r <= 1 && c.g >= 0 && c.g <= 1 && c.b >= 0 && c.b <= 1 &&
                            c.a >= 0 && c.a <= 1)
                    << rel;
            // A file without samples is no failure: worst then stays 0, and the file is tested
            // just for being read and for its range.
            const auto program = expected.find(std::string(set.kind) + ":" + rel);
            double worst = 0;
            if (program != expected.end())
                for (const auto &[e, want] : program->second) {
                    // Readings run from 0 to 1 and the program's samples from 0 to 255, hence the
                    // factor below. Opacity counts toward the worst difference like the colours.
                    const Rgba got = s->samples[e];
                    for (const auto &[x, y] : {std::pair{got.r, want.r}, std::pair{got.g, want.g},
                                               std::pair{got.b, want.b}, std::pair{got.a, want.a}})
                        worst = std::max(worst, std::abs(x * 255 - y));
                }
            EXPECT_LE(worst, set.levels) << rel;
            std::printf(
                "%s %-45s read%s\n", set.kind, rel.c_str(),
                program != expected.end()
                    ? (", within " + std::to_string(worst) + " levels of its program").c_str()
                : s->linearStops || s->dropped.empty() ? " (not sampled by its program)"
                                                       : (" (" + s->dropped.front() + ")").c_str());
        }
    }
    // Reported as skipped, because a run that found no files has tested nothing.
    if (found == 0) GTEST_SKIP() << "neither gmt-common nor gimp-data is installed";
}

} // namespace
} // namespace tintaro::host::gradient
