// The event log's edits, the events' wire form, and the preview worker's
// pictures and death, against the built module.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>

#include "host/loader/shader_server.h"
#include "host/preview/event_log.h"
#include "host/preview/preview_scene.h"
#include "host/preview/worker.h"
#include "host/raycast/renderer.h"
#include "host/scene/demo_scene.h"
#include "host/scene/scene_parse.h"
#include "host/toolkit/toolkit.h"

namespace tintaro::host::preview {
namespace {

using Kind = InputEvent::Kind;

InputEvent down(int x = 5) { return InputEvent::mouse(Kind::mouseDown, x, 7, 1); }
// With the defaults, down() and up() make a click in one place; a different x for the release
// makes a drag.
InputEvent up(int x = 5) { return InputEvent::mouse(Kind::mouseUp, x, 7); }

TEST(EventLog, UndoesGesturesAndTypingWithTheKeyThatCommitsIt) {
    EventLog log;
    log.record(down(), 1);
    log.record(InputEvent::mouse(Kind::mouseMove, 9, 7), 1);
    log.record(up(9), 1);
    log.record(InputEvent::typed("0"), 1);
    log.record(InputEvent::typed(".5"), 1);
    log.record(InputEvent::pressed(toolkit::Key::enter), 1);
    ASSERT_TRUE(log.undo(1));
    // Six events were recorded and the undo removed the last three: "0", ".5" and Enter.
    EXPECT_EQ(log.events().size(), 3u); // the typing and its Enter go together
    ASSERT_TRUE(log.undo(1));
    EXPECT_TRUE(log.events().empty()); // the drag is one edit
    EXPECT_FALSE(log.undo(1));
    const auto redone = log.redo();
    ASSERT_TRUE(redone);
    // Two edits of three events were undone, and one redo brings back one of them. Both together
    // would make six.
    EXPECT_EQ(redone->size(), 3u);
    // The typing edit is still waiting to be redone at this point, so the false result below comes
    // from discarding it and not from a list that had run out.
    log.record(down(1), 1); // a new edit: what was undone is gone
    EXPECT_FALSE(log.redo());
}

// The second argument is 1 for the panel and 2 while the dialog is open. It decides how far an
// undo reaches: within the dialog, or over the whole dialog once it has closed.
TEST(EventLog, ADialogClosedIsOneEditWithTheClickThatOpenedIt) {
    EventLog log;
    log.record(down(), 1);
    log.record(up(), 1); // before: kept
    log.record(down(2), 1);
    log.record(up(2), 1); // opens a dialog
    log.record(down(3), 2);
    log.record(up(3), 2);
    log.record(InputEvent::typed("4"), 2);
    log.record(InputEvent::pressed(toolkit::Key::tab), 2);
    // Inside the dialog: its own last edit.
    ASSERT_TRUE(log.undo(2));
    // Eight events less the typed "4" and its Tab leave six; the click inside the dialog stays.
    EXPECT_EQ(log.events().size(), 6u);
    log.record(InputEvent::answered(1), 2); // the dialog's OK
    // Closed: everything from the click that opened it.
    ASSERT_TRUE(log.undo(1));
    // The answer made seven. The undo removes five: the click that opened the dialog, the click
    // inside it and the answer.
    EXPECT_EQ(log.events().size(), 2u);
}

TEST(EventWire, GivesBackEveryFieldAndRefusesWhatDoesNotRead) {
    // The accented letter is two bytes in UTF-8, so the text is five characters but six bytes, and
    // a length counted in characters would lose the last byte.
    InputEvent typed = InputEvent::typed("h\xc3\xa9llo");
    // A position has no use for typed text, but it must survive the trip too, sign included.
    typed.x = -3;
    for (const InputEvent &event :
         {down(-40), typed, InputEvent::pressed(toolkit::Key::selectAll, {true}),
          InputEvent::turned(7, 9, -3, {true}), InputEvent::answered(1)}) {
        std::vector<uint8_t> bytes;
        encodeEvent(event, bytes);
        const Result<InputEvent> back = decodeEvent(bytes);
        ASSERT_TRUE(back) << back.error().message;
        EXPECT_EQ(*back, event);
    }
    std::vector<uint8_t> good;
    encodeEvent(typed, good);
    // Each copy gets one fault, so a refusal can be put down to that fault. The offsets below
    // follow the wire layout and must move with it: kind at 0, shift at 16, key at 20, text length
    // at 28.
    std::vector<uint8_t> badKind = good, badShift = good, badKey = good, longer = good, huge = good;
    badKind[0] = 200;
    badShift[16] = 2;
    badKey[20] = 99;
    longer.push_back(0);
    // This is the high byte of the length, so 6 becomes 0x7f000006, far more than the bytes that
    // follow. The decoder has to compare the length with what is left before it reads or
    // allocates.
    huge[28 + 3] = 0x7f; // the text's length
    const std::pair<const char *, std::vector<uint8_t>> refused[] = {
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"empty", {}},
        {"kind out of range", badKind},
        {"shift neither held nor not", badShift},
        {"key out of range", badKey},
        {"bytes left over", longer},
        {"text longer than the bytes", huge}};
    for (const auto &[name, bytes] : refused)
        EXPECT_FALSE(decodeEvent(bytes)) << name;
}

// The demo scene with the worker editing the shader of its "gradient" surface.
struct Fixture {
    // The setup points at the server beside it, so a Fixture must stay where it was built. That is
    // why demo() hands it out through a unique_ptr.
    ShaderServer server;
    PreviewSetup setup;
};
std::unique_ptr<Fixture> demo() {
    Result<ShaderServer> started = startShaderServer(TINTARO_MODULE_PATH);
    if (!started) return nullptr;
    auto fixture = std::make_unique<Fixture>(Fixture{std::move(*started), {}});
    Result<Scene> scene = demoScene();
    if (!scene) return nullptr;
    int surface = 0;
    for (std::size_t i = 0; i < scene->surfaces.size(); ++i)
        if (scene->surfaces[i].name == "gradient") surface = static_cast<int>(i);
    fixture->setup.server = &fixture->server;
    // The block has to be taken before the next statement moves the scene away.
    fixture->setup.block = scene->surfaces[static_cast<std::size_t>(surface)].shaderBlocks[0];
    fixture->setup.stage = {std::move(*scene), surface, 0};
    fixture->setup.width = 64;
    fixture->setup.height = 48;
    return fixture;
}

// The reference picture: the given block is put into a copy of the scene, and frame 0 is rendered
// in the test's own process at the worker's size.
Image renderOf(const Fixture &fixture, const std::vector<uint8_t> &block) {
    Scene scene = fixture.setup.stage.scene;
    scene.surfaces[static_cast<std::size_t>(fixture.setup.stage.surface)].shaderBlocks[0] = block;
    Renderer renderer(scene, fixture.server.ops);
    EXPECT_TRUE(renderer.start());
    Image image;
    renderer.renderFrame(0, fixture.setup.width, fixture.setup.height, image);
    return image;
}

TEST(PreviewWorker, OkGivesThePictureOfWhatItsInstanceCommitted) {
    std::unique_ptr<Fixture> fixture = demo();
    ASSERT_NE(fixture, nullptr);
    auto worker = PreviewWorker::start(fixture->setup);
    ASSERT_TRUE(worker) << worker.error().message;
    // Three clicks on the panel, then Enter: OK.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE((*worker)->send(InputEvent::mouse(Kind::mouseDown, 0, 0, 1)));
        ASSERT_TRUE((*worker)->send(InputEvent::mouse(Kind::mouseUp, 0, 0)));
    }
    ASSERT_TRUE((*worker)->send(InputEvent::pressed(toolkit::Key::enter)));
    Result<PreviewPicture> last = (*worker)->finish(30000);
    ASSERT_TRUE(last) << last.error().message;
    // Three clicks of two events each, plus Enter.
    EXPECT_EQ(last->events, 7u);
    EXPECT_TRUE(last->whole);
    EXPECT_TRUE(last->error.empty()) << last->error;
    // The expected picture is made from the block the worker returned, so this shows that picture
    // and block agree, not what the clicks changed.
    const Image expected = renderOf(*fixture, last->block);
    EXPECT_EQ(last->image.rgb, expected.rgb);
}

// Clicks on the Luminosity and Color tabs and the key bar's Add Key.
void clicks(PreviewWorker &worker, std::initializer_list<std::pair<int, int>> places) {
    // A failed ASSERT here leaves this helper but not the test that called it.
    for (const auto &[x, y] : places) {
        ASSERT_TRUE(worker.send(InputEvent::mouse(Kind::mouseDown, x, y, 1)));
        ASSERT_TRUE(worker.send(InputEvent::mouse(Kind::mouseUp, x, y)));
    }
}
// These are positions in the panel's layout and must follow it when controls move.
constexpr std::pair<int, int> luminosityTab{95, 16}, colorTab{30, 16}, addKey{254, 398};

TEST(PreviewWorker, AfterTruncatingOnlyTheStateLeftIsDrawnAndCommitted) {
    std::unique_ptr<Fixture> fixture = demo();
    ASSERT_NE(fixture, nullptr);
    auto worker = PreviewWorker::start(fixture->setup);
    ASSERT_TRUE(worker) << worker.error().message;
    clicks(**worker, {luminosityTab, colorTab});
    for (;;) {
        Result<std::optional<PreviewPicture>> got = (*worker)->take(30000);
        ASSERT_TRUE(got && *got);
        // The two tab clicks make four events. Waiting for their whole picture settles that state
        // before the Add Keys are sent; partial or earlier pictures are passed over.
        if ((*got)->whole && (*got)->events == 4) break;
    }
    // Two Add Keys, taken back before any picture of them is looked at.
    clicks(**worker, {addKey, addKey});
    // Two Add Keys bring the count to eight, this cuts it back to four, and Enter makes the five
    // expected of the final picture.
    ASSERT_TRUE((*worker)->truncate(4));
    ASSERT_TRUE((*worker)->send(InputEvent::pressed(toolkit::Key::enter)));
    Result<std::optional<PreviewPicture>> got = (*worker)->take(30000);
    // The loop also ends on an error or when no picture comes in time, and the assertion after it
    // tells those from a final picture.
    for (; got && *got && !(*got)->final; got = (*worker)->take(30000))
        EXPECT_EQ((*got)->events, 4u) << "a picture of a state taken back";
    ASSERT_TRUE(got && *got);
    EXPECT_EQ((*got)->events, 5u);

    // The same as a session that never had the Add Keys.
    auto plain = PreviewWorker::start(fixture->setup);
    ASSERT_TRUE(plain);
    clicks(**plain, {luminosityTab, colorTab});
    ASSERT_TRUE((*plain)->send(InputEvent::pressed(toolkit::Key::enter)));
    Result<PreviewPicture> expected = (*plain)->finish(30000);
    ASSERT_TRUE(expected) << expected.error().message;
    EXPECT_EQ((*got)->block, expected->block);
    EXPECT_EQ((*got)->image.rgb, expected->image.rgb);

    // And the Add Keys do change it.
    auto added = PreviewWorker::start(fixture->setup);
    ASSERT_TRUE(added);
    clicks(**added, {luminosityTab, colorTab, addKey, addKey});
    ASSERT_TRUE((*added)->send(InputEvent::pressed(toolkit::Key::enter)));
    Result<PreviewPicture> withKeys = (*added)->finish(30000);
    ASSERT_TRUE(withKeys) << withKeys.error().message;
    // Without this, the equalities above would also hold if the Add Key clicks had missed the
    // button.
    EXPECT_NE(withKeys->block, expected->block);
}

// Pictures split across processes are those of one, byte for byte: the
// quarter and whole pictures of the state the worker starts in and the
// committed one, on the demo (on the sphere stage, without its slave; the
// scene, with it, is drawn by one) and the scenes of the examples without
// a slave.
TEST(PreviewWorker, SplitPicturesAreTheSerialRendersByteForByte) {
    std::unique_ptr<Fixture> fixture = demo();
    ASSERT_NE(fixture, nullptr);
    struct Case {
        std::string name;
        PreviewScene stage;
    };
    std::vector<Case> cases;
    {
        Result<PreviewScene> sphere = previewScene(fixture->setup.stage.scene,
                                                   fixture->setup.stage.surface, 0, Stage::sphere);
        ASSERT_TRUE(sphere);
        cases.push_back({"demo gradient on the sphere", std::move(*sphere)});
    }
    cases.push_back({"demo scene (a slave: one process)", fixture->setup.stage});
    for (const char *file :
         {"composite_modes", "edge_falloff", "envelopes", "morph", "preset_scene"}) {
        Result<Scene> scene =
            loadSceneFile(std::string(TINTARO_SOURCE_DIR "/examples/") + file + ".json");
        ASSERT_TRUE(scene) << file;
        for (std::size_t i = 0; i < scene->surfaces.size(); ++i)
            if (!scene->surfaces[i].shaderBlocks.empty()) {
                cases.push_back({file, {*scene, static_cast<int>(i), 0}});
                break;
            }
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewSetup setup = fixture->setup;
        setup.stage = c.stage;
        setup.block =
            c.stage.scene.surfaces[static_cast<std::size_t>(c.stage.surface)].shaderBlocks[0];
        setup.width = 40;
        setup.height = 30;
        // The quarter and whole pictures of the state it starts in, then the committed one.
        const auto pictures = [&](int processes) {
            setup.processes = processes;
            std::vector<PreviewPicture> got;
            auto worker = PreviewWorker::start(setup);
            EXPECT_TRUE(worker) << worker.error().message;
            if (!worker) return got;
            for (;;) {
                Result<std::optional<PreviewPicture>> next = (*worker)->take(30000);
                EXPECT_TRUE(next && *next);
                if (!next || !*next) return got;
                EXPECT_TRUE((*next)->error.empty()) << (*next)->error;
                got.push_back(std::move(**next));
                if (got.back().whole) break;
            }
            EXPECT_TRUE((*worker)->send(InputEvent::pressed(toolkit::Key::enter)));
            Result<PreviewPicture> last = (*worker)->finish(30000);
            EXPECT_TRUE(last) << last.error().message;
            if (last) got.push_back(std::move(*last));
            return got;
        };
        const std::vector<PreviewPicture> serial = pictures(1), split = pictures(3);
        ASSERT_EQ(serial.size(), 3u);
        ASSERT_EQ(split.size(), serial.size());
        for (std::size_t i = 0; i < serial.size(); ++i) {
            EXPECT_EQ(split[i].whole, serial[i].whole);
            EXPECT_EQ(split[i].image.width, serial[i].image.width);
            EXPECT_EQ(split[i].image.rgb, serial[i].image.rgb) << "picture " << i;
        }
        EXPECT_EQ(serial[0].image.width, 20) << "the quarter picture first";
        // And the committed one is what a render of its block gives.
        Scene scene = setup.stage.scene;
        scene.surfaces[static_cast<std::size_t>(setup.stage.surface)].shaderBlocks[0] =
            split.back().block;
        Renderer renderer(scene, fixture->server.ops);
        ASSERT_TRUE(renderer.start());
        Image image;
        renderer.renderFrame(setup.frame, 40, 30, image);
        EXPECT_EQ(split.back().image.rgb, image.rgb);
    }
}

TEST(PreviewWorker, ItsDeathIsReportedNotWaitedFor) {
    std::unique_ptr<Fixture> fixture = demo();
    ASSERT_NE(fixture, nullptr);
    auto worker = PreviewWorker::start(fixture->setup);
    ASSERT_TRUE(worker) << worker.error().message;
    // Its first picture shows it is up.
    Result<std::optional<PreviewPicture>> first = (*worker)->take(30000);
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(*first);
    // SIGKILL cannot be caught, so the worker has no chance to send a farewell.
    kill((*worker)->pid(), SIGKILL);
    const auto start = std::chrono::steady_clock::now();
    // The limit is 60 seconds but the test allows 20, so merely waiting for the limit would fail.
    Result<PreviewPicture> last = (*worker)->finish(60000);
    ASSERT_FALSE(last);
    EXPECT_NE(last.error().message.find("stopped"), std::string::npos) << last.error().message;
    EXPECT_NE(last.error().message.find("signal 9"), std::string::npos) << last.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // Sending after it is a plain error too.
    EXPECT_FALSE((*worker)->send(down()));
}

} // namespace
} // namespace tintaro::host::preview

namespace tintaro::host::preview {
namespace {

// A picture reads back to its own bytes, for each pair of flags; a flags byte
// with any other bit is refused (it once read as the known bits and dropped
// the rest).
TEST(PictureWireForm, FlagsRoundTripAndUnknownBitsAreRefused) {
    PreviewPicture picture;
    picture.events = 7;
    picture.generation = 2;
    picture.image.width = 2;
    picture.image.height = 1;
    picture.image.rgb = {1, 2, 3, 4, 5, 6};
    picture.block = {'T', 'N', 'X', 'D'};
    picture.error = "";
    for (const bool whole : {false, true})
        for (const bool final : {false, true}) {
            picture.whole = whole;
            picture.final = final;
            const std::vector<uint8_t> bytes = encodePicture(picture);
            const Result<PreviewPicture> back = decodePicture(bytes);
            ASSERT_TRUE(back.ok()) << whole << final;
            EXPECT_EQ(encodePicture(*back), bytes);
            EXPECT_EQ(back->whole, whole);
            EXPECT_EQ(back->final, final);
        }
    std::vector<uint8_t> bytes = encodePicture(picture);
    for (const uint8_t flags : {0x04, 0x07, 0x80, 0xff}) {
        bytes[8] = flags;
        EXPECT_FALSE(decodePicture(bytes).ok()) << int(flags);
    }
}

} // namespace
} // namespace tintaro::host::preview
