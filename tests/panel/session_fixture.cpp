/*
 * Drives the built module's panel in the host's real toolkit with text scripts. Helpers spell out
 * targets for controls without a label, run adds opening steps and a check around a script, and
 * runAsWritten parses it, hands it to the session and calls the interface entry, which returns
 * once the panel has closed. SetUp must have served the session and found that entry first.
 */
#include "tests/panel/session_fixture.h"

#include <png.h>
#include <unistd.h>

#include "host/loader/shader_server.h"
#include "host/services/envelope_service.h"
#include "host/services/host_services.h"
#include "host/services/info_messages.h"
#include "host/services/registry.h"
#include "tests/support/scripted_editor.h"
#include "tests/support/test_server.h"

namespace tintaro::test {

namespace {

// Controls without a label, in the order the panel adds them: the tabs, the
// link choice, the canvas, then six per point row.
constexpr int firstRowControl = 3;

} // namespace

std::string tabs(int channel) { return "\"\" 0 item " + std::to_string(channel); }

// Names a control by its place among those without a label: point(1, active) is 3 + 6 * 1 + 3, so
// "" 12.
std::string point(int row, RowPart part) {
    return "\"\" " + std::to_string(firstRowControl + 6 * row + part);
}

// The text goes between the quotes as it stands, so it must not hold a quote itself. Enter
// confirms the field.
std::string typeInto(const std::string &target, const std::string &text, int field) {
    return "click " + target + " item " + std::to_string(field) + "\ntype \"" + text +
           "\"\nkey enter\n";
}

void SessionTest::SetUp() {
    testServer();
    served_.emplace(test::testHost(), session_);
    test::testHost().messages.setPrinted(false);
    test::testHost().messages.clearRecorded();
    host::clearScriptedEdits();
    test::testHost().envelopes.setEditor(host::scriptedEditor);
    interfaceEntry_ = testServer().module.findServer(host::interfaceClassName, host::serverName);
    ASSERT_NE(interfaceEntry_, nullptr);
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("tintaro-session-" + std::string(test->name()) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // Taken last, as the baseline for a test that counts the envelopes still alive after its panel
    // closed.
    envelopesBefore_ = test::testHost().envelopes.liveCount();
}

void SessionTest::TearDown() {
    // The script's front end is dropped while the session is still served; only then is the
    // service withdrawn.
    EXPECT_TRUE(session_.use(nullptr));
    served_.reset();
    test::testHost().envelopes.setEditor({});
    host::clearScriptedEdits();
    std::filesystem::remove_all(folder_);
}

int32_t SessionTest::run(void *instance, const std::string &script) {
    // A step that closes the panel early would leave the rest unrun: a
    // snapshot just before the closing step shows that the script got there.
    const std::size_t last = script.find_last_not_of('\n');
    // Searching back from the last character that is no newline skips trailing ones. In "a\nb\n"
    // that character is at 2 and the newline found at 1, so "a" runs before the snapshot and "b"
    // after it. A script of one step has no such newline and is all closing step.
    const std::size_t closing = script.rfind('\n', last);
    const std::string reached = file("reached.png");
    // The choices outlive each opening: start from the Color spectrum in RGB.
    const std::string start =
        "click \"\" 0 item 0\nclick \"Edit\" item 0\nclick \"Color Mode\" item 0\n";
    const std::string steps =
        start + (closing == std::string::npos ? std::string() : script.substr(0, closing + 1)) +
        "snapshot " + reached + "\n" +
        script.substr(closing == std::string::npos ? 0 : closing + 1);
    const int32_t result = runAsWritten(instance, steps);
    std::error_code code;
    // remove is true only if the file was there, so this one call both checks for the snapshot and
    // clears it away.
    EXPECT_TRUE(std::filesystem::remove(reached, code)) << "closed before its last step:\n"
                                                        << script;
    return result;
}

int32_t SessionTest::runAsWritten(void *instance, const std::string &script) {
    host::Result<std::unique_ptr<host::toolkit::FrontEnd>> steps =
        host::toolkit::scriptFrontEnd(script, "session");
    EXPECT_TRUE(steps) << host::describe(steps.error());
    if (steps) {
        EXPECT_TRUE(session_.use(std::move(*steps)));
    }
    EXPECT_EQ(interfaceEntry_(1, host::enterWith(test::testHost()), instance, nullptr), serverOk);
    // An empty reason means the script ran without being stopped; the entry's own result does not
    // tell that.
    EXPECT_EQ(session_.lastRun().reason(), "") << script;
    return session_.lastRun().result;
}

host::Image SessionTest::readPicture(const std::string &path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    host::Image image;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        ADD_FAILURE() << path << ": " << png.message;
        return image;
    }
    // Must be set between the two read calls: it makes libpng convert to three bytes per pixel,
    // and PNG_IMAGE_SIZE below is computed from it.
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << path << ": " << png.message;
        // A failed read may have filled part of the pixels, so the caller gets an empty image
        // along with the recorded failure.
        image = {};
    }
    return image;
}

} // namespace tintaro::test
