// writeFile replaces regular files whole and nothing else: devices and FIFOs
// are written in place, links stay links, modes are kept, read-only files are
// refused, and no temporary file is left or takes another file's name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "base/file_system.h"
#include "host/files/atomic_file.h"
#include "tests/base/planned_fault.h"

namespace tintaro::host {
namespace {

namespace fs = std::filesystem;

// Gives each test a new folder of its own, so that entries() can show any temporary file a write
// left behind.
class AtomicFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/atomic-file-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override {
        // One test leaves the folder at 0555, in which an ordinary user cannot delete entries. The
        // owner's rights are added back before the removal.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    std::string path(const std::string &name) const { return (dir_ / name).string(); }
    // A file that cannot be opened reads as an empty string, the same as an empty file. On a FIFO
    // this waits for a writer and reads until that writer closes.
    static std::string contents(const std::string &file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The names in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        // Only the top level is listed, so a temporary left inside a subfolder would not appear
        // here.
        for (const auto &entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static mode_t mode(const std::string &file) {
        // lstat reports a link itself and not its target, which the symlink test relies on. The
        // zeroed status makes a failed call return mode 0, which matches no file type.
        struct stat status {};
        ::lstat(file.c_str(), &status);
        return status.st_mode;
    }
    fs::path dir_;
};

TEST_F(AtomicFile, ReplacesAFileKeepingItsModeAndLeavesNothingElse) {
    const std::string file = path("out.json");
    // The unnamed stream closes at the end of this statement, so the old text is in the file
    // before its mode changes and writeFile runs.
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(writeFile(file, "new contents").ok());
    EXPECT_EQ(contents(file), "new contents");
    // The mask removes the file type bits, leaving permissions and the set-id and sticky bits.
    EXPECT_EQ(mode(file) & 07777, 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"out.json"});
}

TEST_F(AtomicFile, NewFileTakesTheUmask) {
    // A new file asks for 0666, and 0666 without the bits of 027 is 0640. The umask belongs to the
    // whole process, so it is put back before the first assertion, which could leave the test
    // early.
    const mode_t old = ::umask(027);
    const Result<void> written = writeFile(path("new.png"), "x");
    ::umask(old);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(mode(path("new.png")) & 07777, 0640u);
}

TEST_F(AtomicFile, FollowsASymlinkAndReplacesItsTargetInItsOwnFolder) {
    fs::create_directory(dir_ / "real");
    std::ofstream(path("real/target.json")) << "old";
    // The link text is relative to the folder that holds the link, so it has to be resolved from
    // there and not from the working directory.
    fs::create_symlink("real/target.json", dir_ / "link.json");
    ASSERT_TRUE(writeFile(path("link.json"), "new").ok());
    EXPECT_TRUE(S_ISLNK(mode(path("link.json"))));
    EXPECT_EQ(contents(path("real/target.json")), "new");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.json", "real"}));
    // A dangling link creates the file it points at.
    fs::create_symlink("real/later.json", dir_ / "dangling.json");
    ASSERT_TRUE(writeFile(path("dangling.json"), "made").ok());
    EXPECT_EQ(contents(path("real/later.json")), "made");
}

TEST_F(AtomicFile, WritesAFifoInPlace) {
    const std::string fifo = path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reading end open first: a FIFO that no program reads is refused.
    // The text fits in the pipe, so it is read once the write is done.
    const int end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(end, 0);
    const Result<void> written = writeFile(fifo, "through the pipe");
    std::string read;
    char buffer[256];
    for (ssize_t got; (got = ::read(end, buffer, sizeof buffer)) > 0;)
        read.append(buffer, static_cast<std::size_t>(got));
    ::close(end);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(read, "through the pipe");
    EXPECT_TRUE(S_ISFIFO(mode(fifo)));
    EXPECT_EQ(entries(), std::vector<std::string>{"pipe"});
}

// Devices made here (as root), so that a fault cannot replace the system's /dev/null.
TEST_F(AtomicFile, DevicesAreWrittenNotReplaced) {
    const std::string null = path("null"), full = path("full");
    // On Linux, 1,3 is the null device and 1,7 the full one, whose writes fail with ENOSPC.
    // Creating nodes needs privileges, so an ordinary user skips the test.
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make device nodes here";
    // The failure proves that the bytes went to the device. Renaming a finished temporary over the
    // node would have succeeded.
    const Result<void> filled = writeFile(full, "x");
    ASSERT_FALSE(filled.ok());
    EXPECT_EQ(filled.error().message, "cannot write '" + full + "': No space left on device");
    EXPECT_TRUE(S_ISCHR(mode(full)));
    ASSERT_TRUE(writeFile(null, "x").ok());
    EXPECT_TRUE(S_ISCHR(mode(null)));
    EXPECT_EQ(entries(), (std::vector<std::string>{"full", "null"}));
}

TEST_F(AtomicFile, RefusalsSayWhyAndLeaveTheTargetAsItWas) {
    const std::string readOnly = path("locked.tnx");
    std::ofstream(readOnly) << "kept";
    ::chmod(readOnly.c_str(), 0444);
    // A rename needs write permission on the folder and none on the file it replaces, so without a
    // look at the file's mode this write would go through.
    const Result<void> locked = writeFile(readOnly, "new");
    ASSERT_FALSE(locked.ok());
    EXPECT_EQ(locked.error().message, "cannot write '" + readOnly + "': the file is read-only");
    EXPECT_EQ(contents(readOnly), "kept");

    const Result<void> missing = writeFile("/nonexistent/y.json", "x");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message,
              "cannot write '/nonexistent/y.json': No such file or directory");

    const Result<void> folder = writeFile(dir_.string(), "x");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().message, "cannot write '" + dir_.string() + "': Is a directory");
    EXPECT_EQ(entries(), std::vector<std::string>{"locked.tnx"});
}

// A file whose name an older temporary scheme used is another file: kept.
TEST_F(AtomicFile, NeverTakesAnotherFilesName) {
    std::ofstream(path("x.png.part")) << "mine";
    std::ofstream(path("x.png.tmp")) << "mine too";
    ASSERT_TRUE(writeFile(path("x.png"), "picture").ok());
    EXPECT_EQ(contents(path("x.png.part")), "mine");
    EXPECT_EQ(contents(path("x.png.tmp")), "mine too");
    EXPECT_EQ(entries(), (std::vector<std::string>{"x.png", "x.png.part", "x.png.tmp"}));
}

TEST_F(AtomicFile, NamesUpToTheLongestAllowedWork) {
    // Names are limited to 255 bytes on common Linux file systems. A temporary made by adding five
    // characters such as ".part" to the name would still fit at 250, giving 255, but fail at 251,
    // giving 256.
    for (std::size_t length : {250u, 251u, 255u}) {
        const std::string name(length, 'n');
        const Result<void> written = writeFile(path(name), "x");
        EXPECT_TRUE(written.ok()) << length << ": " << written.error().message;
    }
    const Result<void> tooLong = writeFile(path(std::string(256, 'n')), "x");
    ASSERT_FALSE(tooLong.ok());
    EXPECT_NE(tooLong.error().message.find("File name too long"), std::string::npos);
}

TEST_F(AtomicFile, ConcurrentWritersToOneNameAllSucceed) {
    const std::string file = path("same.png");
    std::vector<std::thread> writers;
    std::vector<std::string> failed(6);
    for (int i = 0; i < 6; ++i)
        writers.emplace_back([&, i] {
            const Result<void> written = writeFile(file, std::string(1000, 'a' + i));
            if (!written.ok()) failed[i] = written.error().message;
        });
    for (std::thread &writer : writers)
        writer.join();
    EXPECT_EQ(failed, std::vector<std::string>(6));
    EXPECT_EQ(contents(file).size(), 1000u);
    EXPECT_EQ(entries(), std::vector<std::string>{"same.png"});
}

// Runs test in a child process as the user nobody (root may write anywhere);
// the child's exit status is 0 when test returns true.
bool asNobody(const std::function<bool()> &test) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it. Status 3 keeps a failed switch apart from a test that returned false. _exit
        // ends the child without running the parent's test teardown or flushing copied stream
        // buffers.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        ::_exit(test() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(AtomicFile, AReadOnlyFolderIsNamedWhenTheFileIsWritable) {
    const std::string file = path("writable.json");
    // Mode 0666 lets nobody write the file, and 0555 lets nobody enter the folder but not add
    // names to it. What remains blocked is creating and renaming a temporary. The 0700 that
    // mkdtemp gives would have kept nobody out altogether.
    std::ofstream(file) << "kept";
    ::chmod(file.c_str(), 0666);
    ::chmod(dir_.c_str(), 0555);
    const std::string expected = "cannot write '" + file + "': its folder '" + dir_.string() +
                                 "' is not writable (Permission denied), so the file cannot be "
                                 "replaced";
    // The lambda runs in the child's copy of memory, so changes it makes do not come back. The
    // comparison is therefore done there, and just its outcome is returned through the exit
    // status.
    EXPECT_TRUE(asNobody([&] {
        const Result<void> written = writeFile(file, "new");
        return !written.ok() && written.error().message == expected;
    }));
    EXPECT_EQ(contents(file), "kept");
}

// With the file-size signal ignored, a write past the limit fails with the
// reason and leaves the old file and no temporary.
TEST_F(AtomicFile, AWritePastTheFileSizeLimitFailsAndCleansUp) {
    const std::string file = path("big.json");
    std::ofstream(file) << "old";
    // An ignored signal stays ignored across fork, so the call has to come before the child is
    // made. By default SIGXFSZ would kill the child before writeFile could report anything.
    ignoreFileSizeSignal();
    const std::string expected = "cannot write '" + file + "': File too large";
    // The limit is set in a child because an ordinary process cannot raise a lowered hard limit
    // again, and later tests would inherit it.
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The text is 100,000 bytes against a limit of 4,096, so some of it may be written before
        // the failure, and that partial temporary has to be removed too.
        const Result<void> written = writeFile(file, std::string(100000, 'x'));
        ::_exit(!written.ok() && written.error().message == expected ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"big.json"});
}

// The host's writer is the codec's: a step that fails is reported with the
// system's reason for that step, and no temporary is left.
TEST_F(AtomicFile, EachFailingStepGivesItsReasonAndLeavesNoTemporary) {
    using base::files::Step;
    const std::string file = path("out.json");
    std::ofstream(file) << "old";
    for (const Step step : {Step::create, Step::write, Step::flush, Step::replace}) {
        base::files::failNextForTesting(step, EIO);
        const Result<void> written = writeFile(file, "new");
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().message, "cannot write '" + file + "': Input/output error");
        EXPECT_EQ(contents(file), "old");
        EXPECT_EQ(entries(), std::vector<std::string>{"out.json"});
    }
}

// Root's write keeps a user's file that user's (as it keeps the mode).
TEST_F(AtomicFile, AReplacedFileKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const std::string file = path("theirs.json");
    std::ofstream(file) << "old";
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ::chmod(dir_.c_str(), 0755);
    ASSERT_TRUE(writeFile(file, "new").ok());
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // A file created by root belongs to root, and a rename does not carry over the owner of the
    // file it replaces. The new file therefore has to be given the old owner and group.
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(contents(file), "new");
}

} // namespace
} // namespace tintaro::host

namespace tintaro::host {
namespace {

// checkWritable says beforehand what writeFile then does: the same refusal,
// in the same words, or a write that succeeds.
TEST_F(AtomicFile, CheckWritableForetellsWriteFile) {
    std::ofstream(path("plain")) << "x";
    std::ofstream(path("locked")) << "x";
    fs::permissions(path("locked"), fs::perms::owner_read);
    fs::create_directory(path("folder"));
    fs::create_directory(path("shut"));
    // The inner file is made while the folder is still open, since the permissions set below take
    // away the right to add entries.
    std::ofstream(path("shut/inside")) << "x";
    fs::create_symlink("plain", path("link"));
    fs::create_symlink("locked", path("link_locked"));
    // The link's target folder does not exist either, so here writing through a dangling link has
    // to fail.
    fs::create_symlink("nowhere/x", path("dangling"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::permissions(path("shut"), fs::perms::owner_read | fs::perms::owner_exec);
    // Chains of 39, 40 and 41 links to a plain file, about the bound on links followed.
    std::string chained = "plain";
    // Each link points at the one before: chain1 at plain, chain2 at chain1, so chainN takes N
    // steps to reach the file.
    for (int i = 1; i <= 41; ++i) {
        const std::string name = "chain" + std::to_string(i);
        fs::create_symlink(chained, path(name));
        chained = name;
    }
    const bool root = ::geteuid() == 0;
    // The FIFO is not in this list because writeFile would wait there for a reader that never
    // comes.
    const std::vector<std::string> cases = {"plain",       "locked",      "folder",   "new",
                                            "missing/new", "plain/new",   "link",     "link_locked",
                                            "dangling",    "shut/inside", "shut/new", "chain39",
                                            "chain40",     "chain41"};
    for (const std::string &name : cases) {
        if (root && name.starts_with("shut/")) continue; // root writes any folder
        // The check has to run first: the write creates "new", after which the question would be
        // about an existing file.
        const Result<void> foretold = checkWritable(path(name));
        const Result<void> written = writeFile(path(name), std::string_view("y"));
        EXPECT_EQ(foretold.ok(), written.ok())
            << name << ": " << describe(foretold.error()) << " / " << describe(written.error());
        if (!written.ok()) {
            EXPECT_EQ(describe(foretold.error()), describe(written.error())) << name;
        }
    }
    // A FIFO is writable in place; the check opens nothing, so it does not wait.
    EXPECT_TRUE(checkWritable(path("fifo")).ok());
    EXPECT_TRUE(checkWritable("/dev/null").ok());
    EXPECT_FALSE(checkWritable("").ok());
}

} // namespace
} // namespace tintaro::host

namespace tintaro::host {
namespace {

const std::string pngBytes = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a picture";

// A picture goes through a link only onto a picture or a name not taken yet;
// anything else behind the link is refused with the reason and left as it was.
TEST_F(AtomicFile, APictureThroughALinkGoesOnlyOntoAPicture) {
    std::ofstream(path("precious.txt")) << "precious";
    std::ofstream(path("old.png"), std::ios::binary) << pngBytes;
    std::ofstream(path("short.png"), std::ios::binary) << "\x89PN";
    fs::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    struct Case {
        const char *target;
        const char *refusal; // empty: written
    };
    const Case cases[] = {
        {"old.png", ""},
        {"later.png", ""}, // a dangling link
        {"precious.txt", "which is not a PNG picture; not written through it"},
        {"short.png", "which is not a PNG picture; not written through it"},
        {"fifo", "which is not a regular file; not written through it"},
        {"folder", "Is a directory"},
    };
    for (const Case &c : cases) {
        const std::string link = path(std::string("link_to_") + c.target);
        fs::create_symlink(c.target, link);
        const bool fifo = std::string(c.target) == "fifo"; // reading it would wait for a writer
        const std::string before = fifo ? "" : contents(path(c.target));
        const Result<void> foretold = checkLink(link, pictureRule());
        const Result<void> written = writeFile(
            link, std::span(reinterpret_cast<const uint8_t *>("\x89PNG new"), 8), pictureRule());
        if (*c.refusal == '\0') {
            EXPECT_TRUE(written.ok()) << c.target << ": " << written.error().message;
            EXPECT_TRUE(foretold.ok()) << c.target;
            EXPECT_EQ(contents(path(c.target)), std::string("\x89PNG new", 8)) << c.target;
            continue;
        }
        ASSERT_FALSE(written.ok()) << c.target;
        EXPECT_NE(written.error().message.find(c.refusal), std::string::npos)
            << written.error().message;
        if (std::string(c.refusal).starts_with("which")) {
            EXPECT_EQ(describe(foretold.error()), describe(written.error()));
            EXPECT_EQ(checkWritable(link, pictureRule()).error().message, written.error().message);
        }
        if (!fifo) {
            EXPECT_EQ(contents(path(c.target)), before);
        }
    }
    // Without a kind, a link still leads anywhere the policy allows (a preset's text, say).
    EXPECT_TRUE(writeFile(path("link_to_precious.txt"), "anything").ok());
    EXPECT_EQ(contents(path("precious.txt")), "anything");
    EXPECT_TRUE(S_ISLNK(mode(path("link_to_precious.txt"))));
}

TEST_F(AtomicFile, APresetThroughALinkGoesOnlyOntoAPreset) {
    std::ofstream(path("notes.txt")) << "notes";
    fs::create_symlink("notes.txt", path("link.tnx"));
    const Result<void> written =
        writeFile(path("link.tnx"), std::span(reinterpret_cast<const uint8_t *>("TNXD...."), 8),
                  presetRule());
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().message.find("which is not a preset"), std::string::npos);
    EXPECT_EQ(contents(path("notes.txt")), "notes");
}

// A FIFO that no program reads is refused at once, not waited on.
TEST_F(AtomicFile, AFifoWithoutAReaderIsRefusedAtOnce) {
    const std::string fifo = path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Result<void> written = writeFile(fifo, "nobody reads");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message,
              "cannot write '" + fifo + "': no program is reading this FIFO");
    EXPECT_TRUE(S_ISFIFO(mode(fifo)));
}

volatile std::sig_atomic_t cancelledFlag = 0;
void onAlarm(int signal) { cancelledFlag = signal; }

// A write blocked on a FIFO whose reader stopped reading ends once a signal
// sets the cancel flag; without the flag the same signal does not end it.
TEST_F(AtomicFile, ABlockedWriteEndsAtACancellingSignal) {
    const std::string fifo = path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); // opened, never read
    ASSERT_GE(reader, 0);
    struct sigaction action {
    }, before{};
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, &before); // no SA_RESTART, as render's handler
    cancelledFlag = 0;
    ::alarm(1);
    const std::string big(1 << 20, 'x'); // more than a pipe holds
    const Result<void> written =
        writeFile(fifo, std::span(reinterpret_cast<const uint8_t *>(big.data()), big.size()),
                  base::files::WriteRule{{}, "", &cancelledFlag});
    ::sigaction(SIGALRM, &before, nullptr);
    ::close(reader);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(cancelledFlag, SIGALRM);
    EXPECT_EQ(written.error().message, "cannot write '" + fifo + "': Interrupted system call");
}

// The temporary a killed write left is removed by the next write of the file
// and by removeStaleTemporary; the temporary of a write under way is kept.
TEST_F(AtomicFile, AKilledWritesTemporaryIsRemovedByTheNextWrite) {
    const std::string file = path("f_0001.png");
    const std::string big(100000, 'x');
    // A writer killed part-way, by the file-size signal's default action.
    const auto killedWrite = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit none{0, 0}, limit{4096, 4096};
            ::setrlimit(RLIMIT_CORE, &none);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
            (void)writeFile(file, big);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
    };
    ASSERT_TRUE(killedWrite());
    ASSERT_EQ(entries().size(), 1u);
    const std::string stale = path(entries()[0]);
    EXPECT_TRUE(entries()[0].starts_with(".tintaro-")) << entries()[0];
    EXPECT_EQ(removeStaleTemporary(file), stale);
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(removeStaleTemporary(file), "");

    // The same left again, then a plain write of the file takes its place.
    ASSERT_TRUE(killedWrite());
    ASSERT_EQ(entries(), std::vector<std::string>{entries()[0]});
    ASSERT_TRUE(writeFile(file, "whole").ok());
    EXPECT_EQ(entries(), std::vector<std::string>{"f_0001.png"});

    // A temporary that a live write holds locked is not touched.
    const int held = ::open(stale.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(removeStaleTemporary(file), "");
    ASSERT_TRUE(writeFile(file, "beside it").ok());
    EXPECT_EQ(contents(file), "beside it");
    EXPECT_EQ(entries().size(), 2u);
    ::close(held);
}

} // namespace
} // namespace tintaro::host
