/*
 * Forks real child processes and checks from the parent how they end, what they write into pipes
 * and what stays behind. A body given to startChild runs in the child and its return value becomes
 * the exit code, so the parent sees only exit codes, signals and pipe bytes. A pipe reaches its
 * end once no process holds its write end, so the parent closes its own copy before it reads to
 * the end. Bodies that pause in a loop cannot end by themselves, which ties their ending to the
 * kill, stop or signal under test.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "host/process/child.h"
#include "host/process/pipe.h"
#include "host/process/workers.h"

namespace tintaro::host::process {
namespace {

using namespace std::chrono_literals;

// Whether pid is gone or a zombie (no longer running), read from /proc.
bool notRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // A reaped process has no /proc entry, so the open and then getline fail. A zombie still has
    // its entry and needs the state check below.
    if (!std::getline(stat, line)) return true;
    // The state letter follows the program name, which stands in parentheses and may hold spaces
    // or a ')' itself. In "42 (a) b) Z 1" only the last ')' has the state two places on.
    const std::size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'Z';
}

// Waits (a hang guard only: ten seconds) until pid no longer runs.
bool endsSoon(pid_t pid) {
    // 2000 rounds of 5 ms make the ten seconds.
    for (int i = 0; i < 2000; ++i) {
        if (notRunning(pid)) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(ChildEnding, IsToldAsTheCallersWordIt) {
    struct Case {
        const char *name;
        int (*body)();
        bool exited;
        // The exit code when exited is true, otherwise the signal number.
        int codeOrSignal;
        const char *text;
    };
    const Case cases[] = {
        {"exit 0", [] { return 0; }, true, 0, "exit code 0"},
        {"exit 3", [] { return 3; }, true, 3, "exit code 3"},
        {"crash",
         [] {
             // A fork inherits its parent's signal handlers, and one set for SIGSEGV could turn
             // the crash into an ordinary exit.
             std::signal(SIGSEGV, SIG_DFL);
             std::raise(SIGSEGV);
             return 0;
         },
         false, SIGSEGV, "killed by signal 11 (Segmentation fault)"},
        {"killed",
         [] {
             std::raise(SIGKILL);
             return 0;
         },
         false, SIGKILL, "killed by signal 9 (Killed)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Result<Child> child = startChild(c.body);
        ASSERT_TRUE(child);
        const Ending ending = child->wait();
        EXPECT_EQ(ending.exited(), c.exited);
        EXPECT_EQ(ending.signalled(), !c.exited);
        EXPECT_EQ(c.exited ? ending.code() : ending.signal(), c.codeOrSignal);
        // Exit 3 counts as exited but not as succeeded; only exit code 0 is both.
        EXPECT_EQ(ending.succeeded(), c.exited && c.codeOrSignal == 0);
        EXPECT_EQ(endingText(ending), c.text);
    }
    EXPECT_EQ(signalName(SIGSEGV), "SIGSEGV (Segmentation fault)");
    EXPECT_EQ(signalName(SIGTERM), "SIGTERM (Terminated)");
}

TEST(Child, AHungChildIsStoppedAndNoneIsLeftBehind) {
    Result<Child> hung = startChild([] {
        for (;;)
            ::pause();
        return 0;
    });
    ASSERT_TRUE(hung);
    const pid_t pid = hung->pid();
    EXPECT_FALSE(hung->poll());
    EXPECT_FALSE(hung->waitFor(50ms)); // it never ends of itself
    // A child without handlers would die of SIGTERM as well, so the SIGKILL expected below pins
    // which signal ends a stop given 0ms.
    const Ending ending = hung->stop(0ms);
    ASSERT_TRUE(ending.signalled());
    EXPECT_EQ(ending.signal(), SIGKILL);
    // Checked once, without waiting: the child must be gone by the time stop returns.
    EXPECT_TRUE(notRunning(pid));

    // One dropped while it runs is killed and reaped: no zombie, no orphan.
    pid_t dropped = -1;
    {
        Result<Child> child = startChild([] {
            ::pause();
            return 0;
        });
        ASSERT_TRUE(child);
        dropped = child->pid();
    }
    // A result of 0 would mean that the child still runs, and its pid that it was left as a
    // zombie. -1 with ECHILD means that it was already reaped when the inner scope closed.
    EXPECT_EQ(::waitpid(dropped, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Child, ACopyInheritedByAForkLeavesItsSiblingAlone) {
    Result<Child> sibling = startChild([] {
        for (;;)
            ::pause();
        return 0;
    });
    ASSERT_TRUE(sibling);
    // The fork drops its copy of the sibling's Child as it ends.
    Result<Child> fork = startChild([&] {
        // The move empties only the fork's copy of memory, so the parent's sibling stays usable.
        // The destructor then runs in a process that is not the sibling's parent and must not kill
        // it.
        const Child dropped = std::move(*sibling);
        return 0;
    });
    ASSERT_TRUE(fork);
    EXPECT_TRUE(fork->wait().succeeded());
    EXPECT_FALSE(sibling->waitFor(200ms));
    EXPECT_EQ(sibling->kill().signal(), SIGKILL);
}

// A fork that closes what it inherited does not hold its parent's pipes
// open: their readers see the end while it still runs, and the one end it
// keeps still works.
TEST(Child, ClosingInheritedDescriptorsLetsTheirReadersSeeTheEnd) {
    Result<Pipe> held = makePipe(), kept = makePipe();
    ASSERT_TRUE(held && kept);
    // Descriptor numbers stay the same across a fork, so the child can use this one as it is.
    const int keep = kept->write.get();
    Result<Child> child = startChild([&] {
        closeDescriptorsBut(keep);
        if (!writeAll(keep, std::string_view("k"))) return 1;
        for (;;)
            ::pause();
        return 0;
    });
    ASSERT_TRUE(child);
    held->write.close();
    kept->write.close();
    // The child writes "k" after closing the rest, so its arrival proves that held's write end is
    // already closed there. The limit of one byte matters, as the child keeps this pipe open and
    // its end would not come.
    EXPECT_EQ(readAll(kept->read.get(), 1), "k");
    // At its end now, not when the child ends.
    pollfd end{held->read.get(), POLLIN, 0};
    // Poll reports a hang-up even though only POLLIN is asked for, so a pipe without writers gives
    // 1. A result of 0 would mean that ten seconds passed with a writer left.
    ASSERT_EQ(::poll(&end, 1, 10000), 1) << "the fork holds the pipe open";
    EXPECT_EQ(readAll(held->read.get()), "");
    EXPECT_FALSE(child->poll());
    EXPECT_EQ(child->kill().signal(), SIGKILL);
}

TEST(Child, WaitForGivesTheEndOfAChildThatEnds) {
    Result<Child> child = startChild([] { return 7; });
    ASSERT_TRUE(child);
    const std::optional<Ending> ending = child->waitFor(60s); // a hang guard
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->code(), 7);
    EXPECT_FALSE(child->poll()); // reaped: nothing more to tell
}

TEST(Child, KillingAGroupLeaderStopsWhatItStarted) {
    Result<Pipe> pipe = makePipe();
    ASSERT_TRUE(pipe);
    const int fd = pipe->write.get();
    ChildOptions options;
    // The grandchild inherits the leader's process group, whose id is the leader's pid, so one
    // signal to the group reaches both.
    options.ownGroup = true;
    Result<Child> leader = startChild(
        [fd] {
            const pid_t grandchild = ::fork();
            if (grandchild == 0) {
                for (;;)
                    ::pause();
            }
            (void)::write(fd, &grandchild, sizeof grandchild);
            for (;;)
                ::pause();
            return 0;
        },
        options);
    ASSERT_TRUE(leader);
    pipe->write.close();
    pid_t grandchild = 0;
    // Blocks until the leader has sent the pid, so the grandchild surely exists before the kill.
    ASSERT_EQ(::read(pipe->read.get(), &grandchild, sizeof grandchild),
              static_cast<ssize_t>(sizeof grandchild));
    EXPECT_EQ(::getpgid(grandchild), leader->pid());
    EXPECT_EQ(leader->kill().signal(), SIGKILL);
    // A grandchild cannot be waited for from here, so its end is looked up in /proc.
    EXPECT_TRUE(endsSoon(grandchild));
}

TEST(Pipes, CarryALargeOutputWhole) {
    // Far more than a pipe holds: the writer blocks until the reader takes it.
    constexpr std::size_t size = 8u << 20;
    Result<Pipe> pipe = makePipe();
    ASSERT_TRUE(pipe);
    Result<Child> writer = startChild([&] {
        // With its own read end open, the writer would block for good on a full pipe if the parent
        // stopped reading.
        pipe->read.close();
        std::string text(size, '\0');
        // The pattern repeats every 251 bytes, so a lost block of 4096 shifts it by 80 places and
        // shows up as wrong bytes.
        for (std::size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>(i * 7 % 251);
        return writeAll(pipe->write.get(), text) ? 0 : 1;
    });
    ASSERT_TRUE(writer);
    pipe->write.close();
    // Reading comes before wait: the writer cannot finish while the pipe is full, and waiting
    // first would hang both.
    const std::string got = readAll(pipe->read.get());
    EXPECT_TRUE(writer->wait().succeeded());
    ASSERT_EQ(got.size(), size);
    for (std::size_t i = 0; i < size; ++i)
        if (got[i] != static_cast<char>(i * 7 % 251)) FAIL() << "byte " << i << " differs";
}

TEST(Programs, RunWithTheirOutputCapturedAndSayWhyNotWhenTheyCannot) {
    Result<Pipe> pipe = makePipe();
    ASSERT_TRUE(pipe);
    Program program;
    program.path = "sh";
    program.searchPath = true;
    // After the script, sh takes the next argument as $0, so "given" is what printf puts after
    // "out ".
    program.argv = {"sh", "-c", "printf 'out %s' \"$0\"; exit 4", "given"};
    program.output = pipe->write.get();
    // Starts as true, so a successful start has to clear it.
    bool execFailed = true;
    Result<Child> child = startProgram(program, &execFailed);
    ASSERT_TRUE(child) << child.error().message;
    EXPECT_FALSE(execFailed);
    pipe->write.close();
    EXPECT_EQ(readAll(pipe->read.get()), "out given");
    EXPECT_EQ(child->wait().code(), 4);

    const struct {
        const char *path;
        bool search;
        const char *reason;
    } missing[] = {{"/nonexistent/tintaro-program", false, "No such file or directory"},
                   {"tintaro-no-such-program", true, "No such file or directory"},
                   {"/dev/null", false, "Permission denied"}};
    for (const auto &m : missing) {
        SCOPED_TRACE(m.path);
        Program none;
        none.path = m.path;
        none.searchPath = m.search;
        none.argv = {m.path};
        // The failed exec has to come back as an error of the start itself, not as a child that
        // exits with some code.
        Result<Child> refused = startProgram(none, &execFailed);
        ASSERT_FALSE(refused);
        EXPECT_TRUE(execFailed);
        EXPECT_EQ(refused.error().message, m.reason);
    }
}

TEST(Workers, ReportThroughOnePipeAndEndInTheOrderStarted) {
    Result<Workers> crew = Workers::open();
    ASSERT_TRUE(crew);
    for (int w = 0; w < 4; ++w)
        ASSERT_TRUE(crew->start([w](const std::function<void(int)> &report) {
            for (int i = 0; i < 100; ++i)
                report(w * 1000 + i);
            return w;
        }));
    // Reports of different workers may interleave in any order, so only the values and how often
    // each came are compared.
    std::multiset<int> reports;
    const std::vector<Ending> endings =
        crew->collect([&](int value) { reports.insert(value); }, nullptr);
    std::multiset<int> expected;
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 100; ++i)
            expected.insert(w * 1000 + i);
    EXPECT_EQ(reports, expected);
    ASSERT_EQ(endings.size(), 4u);
    // Each worker exits with its own index, so the codes 0 to 3 show the order of starting,
    // whichever ended first.
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(endings[static_cast<std::size_t>(w)].code(), w);
}

// A type that a signal handler may store to while other code reads it.
volatile std::sig_atomic_t cancelling = 0;

TEST(Workers, PassACancellingSignalOnToEveryWorker) {
    // Each worker says it is ready and waits; the last ready one cancels, as
    // the parent's signal handler would, and every worker must get the signal.
    cancelling = 0;
    Result<Workers> crew = Workers::open();
    ASSERT_TRUE(crew);
    for (int w = 0; w < 3; ++w)
        ASSERT_TRUE(crew->start([](const std::function<void(int)> &report) {
            report(1);
            for (;;)
                ::pause();
            return 0;
        }));
    int ready = 0;
    // The callback runs in the parent, where ready counts the reports. The third stores SIGTERM,
    // and that value is the signal the workers must die of; they pause forever, so collect could
    // not return without passing it on.
    const std::vector<Ending> endings = crew->collect(
        [&](int) {
            if (++ready == 3) cancelling = SIGTERM;
        },
        &cancelling);
    ASSERT_EQ(endings.size(), 3u);
    for (const Ending &ending : endings) {
        ASSERT_TRUE(ending.signalled());
        EXPECT_EQ(ending.signal(), SIGTERM);
    }
}

} // namespace
} // namespace tintaro::host::process
