// The host's budget of one shader instance against the module's record.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>

#include "host/scene/scene.h"
#include "tests/support/test_server.h"

namespace tintaro::host {
namespace {

// The live record behind an instance handle, whatever its floors hold.
constexpr std::size_t recordBytes =
    sizeof(std::remove_reference_t<decltype(test::recordOf(nullptr))>);

// Below the record the limit lets through more than the module allocates; far
// above it the figure has drifted from what an instance costs.
TEST(ShaderInstanceBudget, IsTheModulesRecordAndTheHostsShare) {
    EXPECT_GE(shaderInstanceBytes, recordBytes);
    EXPECT_LE(shaderInstanceBytes, recordBytes + (std::size_t{8} << 10))
        << "the record is " << recordBytes << " bytes";
}

TEST(ShaderInstanceBudget, TheExamplesGuideGivesTheSameFigure) {
    std::ifstream file(TINTARO_SOURCE_DIR "/examples/README.md");
    ASSERT_TRUE(file) << "examples/README.md";
    std::stringstream text;
    text << file.rdbuf();
    const std::string figure =
        "each about " + std::to_string(shaderInstanceBytes >> 10) + " KiB plus its data block";
    EXPECT_NE(text.str().find(figure), std::string::npos) << figure;
}

} // namespace
} // namespace tintaro::host
