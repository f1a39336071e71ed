// The host's copy of the table rule against the tables the module really
// evaluates with: each case is loaded into an instance as a data block and
// every table entry is read back through evaluate.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "host/gradient/spectrum_rule.h"
#include "host/loader/shader_server.h"
#include "host/raycast/shader_instances.h"
#include "host/scene/shader_block.h"

namespace tintaro::host::gradient {
namespace {

const ShaderOps &moduleOps() {
    static Result<ShaderServer> server = [] {
        Result<ShaderServer> started = startShaderServer(TINTARO_MODULE_PATH);
        if (!started) {
            std::fprintf(stderr, "cannot start %s: %s\n", TINTARO_MODULE_PATH,
                         describe(started.error()).c_str());
            std::abort();
        }
        return started;
    }();
    return server->ops;
}

// The colour table of the colour channel as the module evaluates it.
Table moduleTable(const std::array<SpectrumPoint, pointCount> &points) {
    SettingsData settings = defaultSettings();
    setPoints(settings.keys[0], 0, points);
    const Result<std::vector<uint8_t>> block = settingsBlock(settings);
    EXPECT_TRUE(block.ok());
    ShaderInstances instances(moduleOps());
    EXPECT_EQ(instances.add(*block), 0);
    instances.beginRender();
    instances.frameUpdate(0, 0);
    Table table{};
    for (int x = 0; x < tableSize; ++x) {
        ShadingRecord record{};
        const double grey = (x + 0.5) / 255; // source value x
        record.color[0] = record.color[1] = record.color[2] = grey;
        record.facingCosine = 1;
        instances.evaluate(0, record);
        for (int c = 0; c < 3; ++c)
            table[x][c] = static_cast<uint8_t>(std::lround(record.color[c] * 255));
    }
    instances.endRender();
    return table;
}

std::array<SpectrumPoint, pointCount> points(std::initializer_list<SpectrumPoint> given) {
    std::array<SpectrumPoint, pointCount> out{};
    std::size_t j = 0;
    for (const SpectrumPoint &p : given)
        out[j++] = p;
    return out;
}

TEST(ModuleTable, TheHostsRuleGivesTheModulesTables) {
    const std::vector<std::array<SpectrumPoint, pointCount>> cases = {
        // a fit's layout: falling positions, spare points inactive
        points({{100, {255, 0, 0}, 1}, {63, {10, 200, 30}, 1}, {0, {0, 0, 255}, 1}}),
        points({{100, {253, 231, 37}, 1},
                {81, {94, 201, 98}, 1},
                {55, {33, 145, 140}, 1},
                {31, {59, 82, 139}, 1},
                {7, {71, 20, 110}, 1},
                {0, {68, 1, 84}, 1}}),
        // any order, ties, inactive and non-one flags, a position above 100
        points({{20, {1, 2, 3}, 1},
                {80, {200, 100, 0}, 1},
                {80, {0, 100, 200}, 1},
                {50, {9, 9, 9}, 2},
                {130, {40, 50, 60}, 1},
                {0, {255, 255, 255}, 0}}),
        points({{40, {7, 8, 9}, 1}}), // one point fills the table
    };
    for (const auto &c : cases)
        EXPECT_EQ(spectrumTable(0, c), moduleTable(c));
}

} // namespace
} // namespace tintaro::host::gradient
