// The scripted driver: its language, its errors, and closing with OK and Cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "host/toolkit/file_requester.h"
#include "host/toolkit/panel.h"
#include "host/toolkit/script.h"
#include "host/toolkit/toolkit.h"
#include "tests/host/toolkit/sample_panel.h"

namespace {

using namespace tintaro::test;
using namespace tintaro::host;
namespace fs = std::filesystem;

// Each test gets a fresh sample panel, but the session is shared, so whatever front end a test
// leaves is removed in TearDown().
class Scripts : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_TRUE(tintaro::test::session().use(nullptr)); }
    SamplePanel sample;
};

TEST_F(Scripts, CloseWithOkOrCancel) {
    // Four ways to close, by step, key and button, with a comment, blank lines and stray spaces
    // that must be skipped. Enter and Escape reach the panel here because no field is being
    // edited.
    const std::pair<const char *, int32_t> cases[] = {
        {"ok", 1},
        {"cancel", 0},
        {"key enter", 1},
        {"key escape", 0},
        {"click \"OK\"", 1},
        {"click Cancel", 0},
        {"# a comment\n\n  ok  ", 1},
        {"hover File\nok", 1},
    };
    for (const auto &[steps, result] : cases) {
        EXPECT_EQ(openWithScript(sample.panel, steps), result) << steps;
        // The result is kept in two places, open()'s return value and the session's record of the
        // run, and they must agree.
        EXPECT_EQ(tintaro::test::session().lastRun().result, result) << steps;
        EXPECT_EQ(tintaro::test::session().lastRun().reason(), "") << steps;
    }
}

TEST_F(Scripts, LinesThatDoNotParseAreNamedByNumber) {
    const std::pair<const char *, const char *> cases[] = {
        {"clik 1 2", "s.txt:1: unknown step 'clik'"},
        {"ok\nclick", "s.txt:2: expects a target"},
        {"\n\nkey foo", "s.txt:3: expects one key"},
        {"type \"abc", "s.txt:1: unterminated quoted text"},
        {"drag \"Level\" 1 2", "s.txt:1: expects 'by DX DY'"},
        {"drag 1 2 3", "s.txt:1: expects X2 Y2"},
        {"click 5", "s.txt:1: expects X and Y"},
        {"click \"Pick\" item", "s.txt:1: 'item' expects a number"},
        {"click \"Pick\" item -1", "s.txt:1: 'item' expects a number from 0 or \"TEXT\""},
        {"ok now", "s.txt:1: unexpected 'now'"},
        {"key", "s.txt:1: expects one key"},
        {"snapshot", "s.txt:1: expects text"},
        {"hover", "s.txt:1: expects a target"},
    };
    for (const auto &[text, message] : cases) {
        const Result<void> used = tintaro::test::useScript(text, "s.txt");
        ASSERT_FALSE(used) << text;
        const std::string error = describe(used.error());
        // rfind() from position 0 finds the message only at the start of the error, so this is a
        // prefix test and the wording after it is free.
        EXPECT_EQ(error.rfind(message, 0), 0u) << text << " gave: " << error;
    }
}

TEST_F(Scripts, AFailingStepNamesItsLineAndClosesWithCancel) {
    // Apart from the last, these fail at a step that cannot be carried out, and the "ok" after it
    // must not run, or the result would be 1. The last runs out of steps with the panel still
    // open, so its message has no line number.
    const std::pair<const char *, const char *> cases[] = {
        {"click \"Check\"\nclick \"Nope\"\nok", "test:2: no control labelled \"Nope\""},
        {"click \"Pick\" item 7\nok", "test:1: the control \"Pick\" has no item 7"},
        {"click \"Pick\" item \"Pink\"\nok", "test:1: the control \"Pick\" has no item \"Pink\"; "
                                             "its items: \"Red\", \"Green\", \"Blue\""},
        {"click \"Level\" item \"Max\"\nok",
         "test:1: the control \"Level\" has no items named by text: give item 0 to 1"},
        {"click \"Check\" 1\nok", "test:1: no control labelled \"Check\" number 1"},
        {"snapshot /nonexistent/dir/a.png\nok", "test:1: "},
        {"click 1 1", "test: the script ended while the panel \"Sample\" was open"},
    };
    for (const auto &[text, message] : cases) {
        EXPECT_EQ(openWithScript(sample.panel, text), 0) << text;
        EXPECT_EQ(tintaro::test::session().lastRun().reason().rfind(message, 0), 0u)
            << text << " gave: " << tintaro::test::session().lastRun().reason();
    }
    // The first case clicks Check once before it fails, and no other case reaches it, so it goes
    // from 0 to 1 and stays there. Closing with Cancel does not put control values back.
    EXPECT_EQ(integerOf(sample.check), 1) << "steps before the failure took effect";
}

TEST_F(Scripts, StepsLeftAfterAStepClosedThePanelAreAnError) {
    // Enter on a greyed-out field reaches the panel, which closes with OK.
    sample.real->draw(sample.real, drawGhosted);
    const std::pair<const char *, const char *> cases[] = {
        {"ok\nclick \"Check\"", "test:2: the panel \"Sample\" closed before this step"},
        {"click \"OK\"\n\n# then\nclick \"Check\"\nok",
         "test:4: the panel \"Sample\" closed before this step"},
        {"click \"Real\"\ntype 5\nkey enter\nclick \"Check\"\nok",
         "test:4: the panel \"Sample\" closed before this step"},
        {"cancel\nok", "test:2: the panel \"Sample\" closed before this step"},
    };
    // Read before the loop, so that a step run after the panel has closed would show as a
    // difference.
    const long long checked = integerOf(sample.check);
    const double real = realOf(sample.real);
    for (const auto &[text, message] : cases) {
        // The panel may have closed with OK, but the steps left over turn the result into 0. A
        // script that goes wrong thus cannot pass for a successful one.
        EXPECT_EQ(openWithScript(sample.panel, text), 0) << text;
        EXPECT_EQ(tintaro::test::session().lastRun().result, 0) << text;
        EXPECT_EQ(tintaro::test::session().lastRun().reason(), message) << text;
    }
    EXPECT_EQ(integerOf(sample.check), checked) << "no step after the closing one ran";
    EXPECT_EQ(realOf(sample.real), real);
}

TEST_F(Scripts, ScriptFilesAndSnapshots) {
    const fs::path dir = fs::temp_directory_path() / "toolkit_script_files_test";
    fs::create_directories(dir);
    const fs::path script = dir / "steps.txt";
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // and closed before it is read below.
    std::ofstream(script) << "click \"Check\"\nsnapshot " << (dir / "shot.png").string()
                          << "\nok\n";
    const Result<void> used = tintaro::test::useScriptFile(script.string());
    ASSERT_TRUE(used) << describe(used.error());
    // Opened directly, since openWithScript() would install a script of its own in place of the
    // one from the file.
    EXPECT_EQ(sample.services.open(sample.panel, 7), 1);
    EXPECT_TRUE(fs::exists(dir / "shot.png"));
    // The file is read when the script is installed, so a missing one is reported here, by name,
    // before any panel opens.
    const Result<void> missing = tintaro::test::useScriptFile((dir / "missing.txt").string());
    ASSERT_FALSE(missing);
    EXPECT_NE(describe(missing.error()).find("missing.txt"), std::string::npos);
    fs::remove_all(dir);
}

// A session of its own: what is kept as the panel closes is the session's look.
TEST(SessionLook, SnapshotOnCloseKeepsThePanelAsItWasLeft) {
    const fs::path shot = fs::temp_directory_path() / "toolkit_close_shot.png";
    Result<std::unique_ptr<toolkit::FrontEnd>> script =
        toolkit::scriptFrontEnd("click \"Check\"\nok", "test");
    ASSERT_TRUE(script);
    // The path is part of the session's own settings and the script is handed over at
    // construction, so the shared session keeps its look. The script has no snapshot step: the
    // picture must come from the closing itself.
    toolkit::Session closing({{}, 0, shot.string()}, nullptr, std::move(*script));
    PanelServices &services = closing.services();
    PanelHandle panel = services.create("Shot", &services);
    const ControlDesc desc{controlKindBool, {}};
    ASSERT_NE(services.addControl(panel, "BoolControl", &desc, "Check"), nullptr);
    EXPECT_EQ(services.open(panel, 7), 1);
    EXPECT_EQ(closing.lastRun().reason(), "");
    // The panel goes back to the session that made it, while that session is still alive.
    services.destroy(panel);
    EXPECT_TRUE(fs::exists(shot));
    fs::remove(shot);
}

// Counted in a global because the draw callback is a plain function pointer and cannot carry
// state.
int draws = 0;
void countDraw(PanelHandle) { ++draws; }

// A long script must not pay a full redraw per step: the panel is drawn
// when it opens and for each snapshot, never in between.
TEST_F(Scripts, StepsDrawOnlyForASnapshot) {
    sample.services.setAttribute(sample.panel, panelDrawCallback,
                                 reinterpret_cast<void *>(&countDraw));
    std::string steps;
    // Three steps a round make 75 in all, so a redraw for each step would show up as dozens of
    // draws and not one.
    for (int i = 0; i < 25; ++i)
        steps += "click \"Check\"\nkey tab\ntype 1\n";
    draws = 0;
    EXPECT_EQ(openWithScript(sample.panel, steps + "ok"), 1);
    // The single draw is the one made on opening.
    EXPECT_EQ(draws, 1);
    const fs::path shot = fs::temp_directory_path() / "toolkit_steps_shot.png";
    // Back to zero, so that the second run is counted alone: one draw on opening and one for the
    // snapshot make 2.
    draws = 0;
    EXPECT_EQ(openWithScript(sample.panel, steps + "snapshot " + shot.string() + "\nok"), 1);
    EXPECT_EQ(tintaro::test::session().lastRun().reason(), "");
    EXPECT_EQ(draws, 2);
    fs::remove(shot);
}

TEST_F(Scripts, HeadlessWithoutAScriptClosesWithCancel) {
    // Without a front end there is nobody to close the panel, so open() has to return by itself.
    // That counts as a cancel and not as a failure, hence the empty reason.
    EXPECT_TRUE(tintaro::test::session().use(nullptr));
    EXPECT_EQ(sample.services.open(sample.panel, 7), 0);
    EXPECT_EQ(tintaro::test::session().lastRun().reason(), "");
}

TEST_F(Scripts, FrontEndsCannotChangeWhileAPanelIsOpen) {
    // Static because the callback must be a plain function, so its lambda can capture nothing; the
    // + turns it into a function pointer that can be cast to an integer.
    static bool refused = false;
    ControlValue value{valueKindInteger, {}};
    value.value.integer = reinterpret_cast<intptr_t>(+[](PanelControl *, void *) {
        // The inner script parses, so it is the session that has to turn it down. Both ways are
        // tried: another front end, and none.
        refused =
            !tintaro::test::useScript("ok", "inner") && !tintaro::test::session().use(nullptr);
    });
    sample.button->set(sample.button, tagEventCallback, &value);
    // The outer script still goes on to its "ok" after the click, so a refused change leaves the
    // running front end as it was.
    EXPECT_EQ(openWithScript(sample.panel, "click Push\nok"), 1);
    EXPECT_TRUE(refused);
}

TEST_F(Scripts, APanelDestroyedWhileOpenGoesWhenItCloses) {
    PanelServices &services = sample.services;
    // Static so that the callback below, which can capture nothing, can reach the panel.
    static PanelHandle doomed = nullptr;
    doomed = services.create("Doomed", &services);
    const ControlDesc desc{controlKindArea, {{40}, {20}, {}}};
    PanelControl *button = services.addControl(doomed, "ButtonControl", &desc, "Bye");
    ControlValue value{valueKindInteger, {}};
    // The callback destroys the panel whose button is being clicked, while open() is still running
    // on it. The panel must therefore last until the click has been dealt with and open() is about
    // to return.
    value.value.integer = reinterpret_cast<intptr_t>(
        +[](PanelControl *, void *) { tintaro::test::session().services().destroy(doomed); });
    button->set(button, tagEventCallback, &value);
    // The script has no closing step, yet the reason stays empty: the destroy already closes the
    // panel, as a cancel, so the script did not end with it open.
    EXPECT_EQ(openWithScript(doomed, "click Bye"), 0);
    EXPECT_EQ(tintaro::test::session().lastRun().reason(), "");
    EXPECT_EQ(tintaro::test::session().currentPanel(), nullptr);
}

// A small folder on disk for the requester: three files of two kinds, and a subfolder with a file
// of its own. Tests refer to its rows by number, so adding a name here can shift them.
class FileRequester : public Scripts {
  protected:
    void SetUp() override {
        fs::create_directories(dir / "sub");
        for (const char *name : {"b.tnx", "a.tnx", "notes.txt", "sub/deep.tnx"})
            std::ofstream(dir / name) << "x";
    }
    void TearDown() override {
        // The folder goes first; then the base class takes the script out of the session, which it
        // would not do by itself once this function overrides it.
        fs::remove_all(dir);
        Scripts::TearDown();
    }
    // One folder per test: CTest runs them side by side.
    const fs::path dir = fs::temp_directory_path() /
                         (std::string("toolkit_requester_") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(FileRequester, ListsFoldersAndTheFilesMatchingThePattern) {
    // The last part of the path holds the wildcard, so it is split off as the pattern. The pattern
    // sifts files but not folders: "sub/" is listed and "notes.txt" is not. The file inside "sub"
    // is absent, since a listing goes one level deep.
    const toolkit::Listing listing = toolkit::listFolder((dir / "*.tnx").string(), "");
    EXPECT_EQ(listing.pattern, "*.tnx");
    EXPECT_EQ(listing.entries, (std::vector<std::string>{"../", "sub/", "a.tnx", "b.tnx"}));
    // This path names a folder and has no pattern of its own, so the second argument supplies it.
    const toolkit::Listing plain = toolkit::listFolder(dir.string(), "*.txt");
    EXPECT_EQ(plain.entries, (std::vector<std::string>{"../", "sub/", "notes.txt"}));
    EXPECT_EQ(toolkit::listFolder((dir / "none" / "*").string(), "").entries,
              (std::vector<std::string>{"../"}))
        << "a missing folder lists nothing but the way up";
}

TEST_F(FileRequester, NamesSortCaseAsideFoldersFirst) {
    fs::create_directories(dir / "Maps");
    for (const char *name : {"RdBu.tnx", "cividis.tnx", "BrBG.tnx", "Zeta.tnx"})
        std::ofstream(dir / name) << "x";
    // In plain byte order "BrBG.tnx" and "RdBu.tnx" would come before "a.tnx", as capitals have
    // lower codes. Here "BrBG.tnx" follows "b.tnx", because '.' sorts before 'r'.
    EXPECT_EQ(toolkit::listFolder((dir / "*.tnx").string(), "").entries,
              (std::vector<std::string>{"../", "Maps/", "sub/", "a.tnx", "b.tnx", "BrBG.tnx",
                                        "cividis.tnx", "RdBu.tnx", "Zeta.tnx"}));
}

TEST_F(FileRequester, ChoosingAFileSetsTheTextAndTellsTheModule) {
    // The button's text tells the requester where to open and what to list. Setting it from here
    // logs no event, so the one counted below comes from the choice.
    setText(sample.file, (dir / "*.tnx").string());
    // Rows: ../ sub/ a.tnx b.tnx
    EXPECT_EQ(openWithScript(sample.panel, "click File\nclick Files item 3\nok\nok"), 1);
    EXPECT_EQ(textOf(sample.file), (dir / "b.tnx").string());
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].control, sample.file);
    EXPECT_EQ(tintaro::test::session().lastRun().panelsOpened, 2);
}

// A click on a folder selects it and loads nothing, a second click on it
// neither; a double click, or OK with it selected, opens it; a double click
// on a file chooses it.
TEST_F(FileRequester, AClickSelectsADoubleClickOrOkOpens) {
    // In the first case two single clicks select "sub/" without opening it, and "ok" opens it. Row
    // 1 is then "deep.tnx", which the double click chooses, closing the requester; the last "ok"
    // is for the sample panel. The second case opens the folder by double click instead. The other
    // two cancel after single clicks, which must have chosen nothing.
    const struct {
        const char *steps;
        bool chosen;
    } cases[] = {
        {"click Files item 1\nclick Files item 1\nok\ndoubleclick Files item 1\nok", true},
        {"doubleclick Files item 1\ndoubleclick Files item 1\nok", true},
        {"click Files item 1\ncancel\nok", false},
        {"click Files item 1\nclick Files item 1\nclick Files item 1\ncancel\nok", false},
    };
    for (const auto &c : cases) {
        // Set again for each case, since a case that chose a file leaves that file's path in the
        // button.
        setText(sample.file, (dir / "*.tnx").string());
        clearEvents();
        EXPECT_EQ(openWithScript(sample.panel, std::string("click File\n") + c.steps), 1)
            << c.steps;
        EXPECT_EQ(textOf(sample.file),
                  c.chosen ? (dir / "sub" / "deep.tnx").string() : (dir / "*.tnx").string())
            << c.steps;
        // The module hears of a choice once, however many clicks led to it, and of a cancel not at
        // all.
        EXPECT_EQ(events().size(), c.chosen ? 1u : 0u) << c.steps;
    }
}

TEST_F(FileRequester, TypingAPathAndCancelLeaveTheTextAsItWas) {
    const std::string start = (dir / "*.tnx").string();
    setText(sample.file, start);
    // Enter in the Path field takes the typed text but leaves the requester open, so the "cancel"
    // after it can still throw the path away. The last "ok" closes the sample panel.
    EXPECT_EQ(openWithScript(sample.panel, "click File\nclick Path\ntype \"" +
                                               (dir / "new.tnx").string() +
                                               "\"\nkey enter\ncancel\nok"),
              1);
    EXPECT_EQ(textOf(sample.file), start);
    EXPECT_TRUE(events().empty());
    // No Enter this time: "ok" has to take the text still being typed. The file does not exist,
    // and its path is accepted all the same.
    EXPECT_EQ(openWithScript(sample.panel, "click File\nclick Path\ntype \"" +
                                               (dir / "new.tnx").string() + "\"\nok\nok"),
              1);
    EXPECT_EQ(textOf(sample.file), (dir / "new.tnx").string()) << "a new name, as Save needs";
    // OK on a folder opens it; OK on its pattern then chooses nothing.
    EXPECT_EQ(openWithScript(sample.panel,
                             "click File\nclick Path\ntype \"" + dir.string() + "\"\nok\nok\nok"),
              1);
    // The text is still the one from the run before. Of the three "ok" steps, the first opens the
    // folder, the second closes the requester without a choice, and the third closes the sample
    // panel.
    EXPECT_EQ(textOf(sample.file), (dir / "new.tnx").string()) << "a folder chooses nothing";
}

// What the requester showed when it opened: its picture and its controls'
// texts (taken before it is destroyed).
struct Shown {
    // Copies, not pointers: the requester's controls are gone by the time a test looks at them.
    Image image;
    toolkit::Rect ok, cancel, note;
    std::string folder, noteText;
    std::vector<std::string> rows;
};

class RequesterSeen : public FileRequester {
  protected:
    void SetUp() override {
        FileRequester::SetUp();
        // The observer is called for the sample panel as well as for the requester, so the sample
        // is passed over. The picture and the texts are taken at opening, before any step has
        // changed them.
        tintaro::test::observeOpen([this](PanelHandle panel) {
            if (panel == sample.panel) return;
            shown.image = tintaro::test::session().snapshot(panel);
            shown.ok = panel->findBarButton("OK")->box;
            shown.cancel = panel->findBarButton("Cancel")->box;
            shown.folder = panel->find("Folder", 0)->as<toolkit::Info>().text;
            // The note has no label, so it is found as the first control with an empty one.
            // Another unlabelled control placed before it would be taken for it.
            const toolkit::Control *note = panel->find("", 0);
            shown.note = note->area();
            shown.noteText = note->as<toolkit::Info>().text;
            shown.rows = panel->find("Files", 0)->as<toolkit::List>().items;
        });
    }
    void TearDown() override {
        // The observer holds a pointer to this fixture, so it must be gone before the fixture is.
        tintaro::test::observeOpen({});
        FileRequester::TearDown();
    }
    // Opens the requester on path from the sample's file button and
    // closes both with the steps given for the requester.
    std::string request(const std::string &path, const std::string &steps = "cancel") {
        setText(sample.file, path);
        // The steps have to close the requester themselves; the "ok" added here is for the sample
        // panel. With the default they cancel, for tests that want just the look of it.
        EXPECT_EQ(openWithScript(sample.panel, "click File\n" + steps + "\nok"), 1);
        EXPECT_EQ(tintaro::test::session().lastRun().reason(), "");
        // Much more room than the default 256, as some tests use paths longer than that.
        return textOf(sample.file, 4096);
    }
    // Pixels in box that differ from the background.
    int inkIn(toolkit::Rect box) const {
        int ink = 0;
        // The right and bottom edges are outside the box, so an empty box gives 0.
        for (int y = box.y; y < box.bottom(); ++y)
            for (int x = box.x; x < box.right(); ++x) {
                const uint8_t *p = shown.image.pixel(x, y);
                const toolkit::Rgb bg = toolkit::theme().background;
                ink += p[0] != bg.r || p[1] != bg.g || p[2] != bg.b ? 1 : 0;
            }
        return ink;
    }
    Shown shown;
};

// A name that is not UTF-8 once stopped every drawing after it, the bar's
// buttons too. It is listed escaped and chosen as it is.
TEST_F(RequesterSeen, NamesThatAreNotUtf8AreShownEscapedAndChosenAsTheyAre) {
    // The byte FF does not occur in UTF-8, and C3 must be followed by a continuation byte, which
    // "(" is not. The name thus has two different faults for the escaping to deal with.
    const std::string bad = "bad\xff\xc3(.tnx";
    std::ofstream(dir / bad) << "x";
    std::ofstream(dir / "c.tnx") << "x";
    request((dir / "*.tnx").string());
    // Rows: ../ sub/ a.tnx b.tnx bad... c.tnx
    ASSERT_EQ(shown.rows.size(), 6u);
    // Each bad byte becomes four visible characters, a backslash, an x and two hex digits, while
    // the "(" after them stays as it is.
    EXPECT_EQ(shown.rows[4], "bad\\xFF\\xC3(.tnx");
    EXPECT_EQ(shown.rows[5], "c.tnx");
    // A button that was not drawn would count 0, so the limit need only be well above that and
    // does not depend on the font's exact shapes.
    EXPECT_GT(inkIn(shown.ok), 100) << "the OK button is drawn";
    EXPECT_GT(inkIn(shown.cancel), 100) << "the Cancel button is drawn";
    // The path field draws the name's own bytes.
    request((dir / bad).string());
    EXPECT_GT(inkIn(shown.ok), 100) << "the OK button is drawn after the bad path";
    EXPECT_GT(inkIn(shown.cancel), 100);
    // Row 4 is shown escaped, but the chosen path must hold the raw bytes, or the file could not
    // be opened by it.
    EXPECT_EQ(request((dir / "*.tnx").string(), "click Files item 4\nok"), (dir / bad).string());
}

TEST_F(RequesterSeen, ShowsTheFolderItIsIn) {
    const std::string inside = fs::absolute(dir / "sub").lexically_normal().string();
    request((dir / "sub" / "*.tnx").string());
    // Just the last 20 characters are compared, because the line may cut the beginning of a long
    // path.
    EXPECT_EQ(shown.folder.substr(shown.folder.size() - 20), inside.substr(inside.size() - 20));
    EXPECT_EQ(shown.noteText, "");
    // With nothing to say, the note's area must look like bare background.
    EXPECT_EQ(inkIn(shown.note), 0);
    // A folder too long for the line shows its end.
    const fs::path deep = dir / std::string(120, 'd') / std::string(100, 'e');
    fs::create_directories(deep);
    request((deep / "*.tnx").string());
    EXPECT_EQ(shown.folder.rfind("...", 0), 0u) << shown.folder;
    // The innermost folder's name is 100 times 'e', so an end of 30 of them shows that the cut was
    // made at the front. The length check after it makes sure that the cut leaves a useful part.
    EXPECT_EQ(shown.folder.substr(shown.folder.size() - 30), std::string(30, 'e'));
    EXPECT_GT(shown.folder.size(), 40u);
}

// The first names in order are listed, and the cut is said.
TEST_F(RequesterSeen, AHugeFolderListsTheFirstNamesAndSaysTheListIsCut) {
    const fs::path many = dir / "many";
    // By name it would sort after all the "f" files, so finding it first shows that folders really
    // go ahead.
    fs::create_directories(many / "zfolder");
    const int count = 7000;
    // Made from the highest number down, so that a list in order of creation would not pass for a
    // sorted one.
    for (int i = count - 1; i >= 0; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.tnx", i);
        std::ofstream(many / name) << "";
    }
    const toolkit::Listing listing = toolkit::listFolder((many / "*.tnx").string(), "");
    // The limit does not count "../", hence the one more.
    ASSERT_EQ(listing.entries.size(), toolkit::Listing::mostListed + 1);
    // All that matched is counted, listed or not: 7000 files and one folder, again without "../".
    EXPECT_EQ(listing.found, std::size_t{count + 1});
    EXPECT_EQ(listing.entries[1], "zfolder/") << "folders first";
    EXPECT_EQ(listing.entries[2], "f00000.tnx");
    // Of the 5,000 names listed, one is the folder and 4,999 are files, numbered from 0 to 4998.
    EXPECT_EQ(listing.entries.back(), "f04998.tnx");
    request((many / "*.tnx").string());
    EXPECT_EQ(shown.noteText, "5,000 of 7,001 shown; type a name or a pattern");
    EXPECT_GT(inkIn(shown.note), 50) << "the note is drawn";
}

TEST_F(RequesterSeen, AFolderThatCannotBeReadSaysWhy) {
    // The path goes through a regular file, so the system refuses to read it as a folder. The way
    // up must still be offered.
    request((dir / "notes.txt" / "*.tnx").string());
    EXPECT_EQ(shown.rows, (std::vector<std::string>{"../"}));
    EXPECT_EQ(shown.noteText, "cannot read this folder: Not a directory");
    EXPECT_GT(inkIn(shown.note), 50);
}

TEST_F(RequesterSeen, AFolderWithoutReadPermissionSaysSo) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any folder";
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    std::ofstream(locked / "hidden.tnx") << "x";
    // Locked after the file inside has been made, which would fail afterwards.
    chmod(locked.c_str(), 0);
    request((locked / "*.tnx").string());
    // Unlocked before anything is checked, so that TearDown() can remove the folder whatever the
    // outcome.
    chmod(locked.c_str(), 0700);
    EXPECT_EQ(shown.noteText, "cannot read this folder: Permission denied");
}

// A typed name with wildcards is a name, unless it picks out files there.
TEST_F(RequesterSeen, ATypedNameWithWildcardsIsTakenAsItIs) {
    std::ofstream(dir / "[x].tnx") << "x";
    struct Case {
        const char *typed;
        bool chosen;
    };
    for (const Case &c : {Case{"new*.tnx", true}, Case{"draft[2].tnx", true}, Case{"??.tnx", true},
                          Case{"[x].tnx", true}, Case{"*.tnx", false}, Case{"[ab].tnx", false}}) {
        const std::string typed = (dir / c.typed).string();
        // The button starts with an empty text, so an empty answer means that nothing was chosen.
        EXPECT_EQ(request("", "click Path\ntype \"" + typed + "\"\nok"),
                  c.chosen ? typed : std::string())
            << c.typed;
    }
}

TEST_F(Scripts, ItemsArePickedByTheirTextAsByTheirIndex) {
    struct Case {
        const char *steps;
        // A pointer to member, because the cases are written before the panel they look at exists:
        // each gets its own in the loop.
        PanelControl *SamplePanel::*control;
        long long value;
    };
    // Four controls have an empty label, so the 0 after it picks the first, the tabs. The rest
    // show that quotes are optional for a single word and that blanks around an item's text do not
    // count.
    const Case cases[] = {
        {"click \"\" 0 item \"Three\"", &SamplePanel::tabs, 2},
        {"click \"\" 0 item Two", &SamplePanel::tabs, 1},
        {"click Mode item \"Right\"", &SamplePanel::choice, 1},
        {"click \"Pick\" item \"Blue\"", &SamplePanel::popup, 2},
        {"click \"Pick\" item \"  Green \"", &SamplePanel::popup, 1},
    };
    for (const Case &c : cases) {
        // A new panel for each case, so that a value left by the case before cannot make this one
        // pass.
        SamplePanel fresh;
        EXPECT_EQ(openWithScript(fresh.panel, std::string(c.steps) + "\nok\n"), 1) << c.steps;
        EXPECT_EQ(tintaro::test::session().lastRun().reason(), "") << c.steps;
        EXPECT_EQ(integerOf(fresh.*c.control), c.value) << c.steps;
    }
}

TEST_F(Scripts, SelectAllMakesTheNextKeyReplaceTheText) {
    // Typing into a field just clicked replaces "old", so "ab" stands alone with the caret behind
    // it. In the first case Left puts the caret between the two letters and X goes there. In the
    // fourth, Left drops the selection and moves back one from the end, so Z lands in the same
    // place and nothing is replaced.
    const std::pair<const char *, const char *> cases[] = {
        // Without it, an edit moved off its first key inserts at the caret.
        {"type ab\nkey left\ntype X", "aXb"},
        {"type ab\nkey left\nkey selectall\ntype X", "X"},
        {"type ab\nkey selectall\nkey backspace\ntype Y", "Y"},
        {"type ab\nkey selectall\nkey left\ntype Z", "aZb"},
        {"key selectall\ntype New", "New"},
    };
    for (const auto &[steps, text] : cases) {
        SamplePanel fresh;
        setText(fresh.text, "old");
        // Enter stores the text and leaves the field; "ok" then closes the panel.
        EXPECT_EQ(
            openWithScript(fresh.panel, "click Name\n" + std::string(steps) + "\nkey enter\nok\n"),
            1)
            << steps;
        EXPECT_EQ(textOf(fresh.text), text) << steps;
    }
}

TEST_F(Scripts, ATargetNotThereListsTheLabelsThatAre) {
    EXPECT_EQ(openWithScript(sample.panel, "click \"Nope\"\nok\n"), 0);
    const std::string reason = tintaro::test::session().lastRun().reason();
    // A label that several controls share is listed once with its count: tabs, rgb, hsv and canvas
    // make the 4. Labels are shown without the blank that "Mode " and others end with.
    EXPECT_NE(reason.find("its labels: \"\" (4), \"Mode\", \"Pick\", \"Check\""), std::string::npos)
        << reason;
    // OK and Cancel are in the list as well, after the panel's own controls, since a script can
    // click them by label too.
    EXPECT_NE(reason.find("\"Name\", \"OK\", \"Cancel\""), std::string::npos) << reason;
}

} // namespace
