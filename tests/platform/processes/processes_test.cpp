#include "platform/processes/posix_processes.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "fakes/fake_clock.hpp"
#include "fakes/process_group.hpp"
#include "fakes/test_program.hpp"

namespace zv {
namespace {

using test::FakeClock;
using test::groupGone;
using test::liveMembers;
using test::WorkFolder;

// Reaps until the program has ended (programs here end within milliseconds).
ProcessEnd waitForEnd(PosixProcesses& processes) {
    for (;;) {
        auto ended = processes.reap();
        if (!ended.empty()) return ended.front();
        usleep(2000);
    }
}

void writeScript(const WorkFolder& folder, const std::string& name, const std::string& body) {
    folder.write(name, "#!/bin/sh\n" + body);
    chmod((folder.path() / name).c_str(), 0755);
}

// Blocks on the wake descriptor until a program has ended (two seconds at most).
bool wokenByAnEnd(PosixProcesses& processes) {
    pollfd p{processes.wakeDescriptor(), POLLIN, 0};
    return p.fd >= 0 && ::poll(&p, 1, 10000) == 1;  // a loaded machine may take its time
}

TEST(Processes, RunsTheProgramWithItsEnvironmentAndReportsTheExitStatus) {
    WorkFolder folder;
    FakeClock clock;
    PosixProcesses processes(clock);
    writeScript(folder, "run.sh",
                "printf '%s|%s' \"$GREETING\" \"$1\" > out.txt\n"
                "cat > stdin.txt\n"  // stdin is /dev/null: ends at once, empty
                "exit 3\n");
    ProcessLaunch launch{
        .program = (folder.path() / "run.sh").string(), .args = {"arg one"}, .environment = {"GREETING=hello there"}};
    processes.start(launch);
    EXPECT_EQ(processes.running(), 1);
    const ProcessEnd end = waitForEnd(processes);
    EXPECT_EQ(end.exitStatus, 3);
    EXPECT_EQ(end.signal, 0);
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(processes.running(), 0);
    EXPECT_EQ(folder.read("out.txt"), "hello there|arg one");
    EXPECT_EQ(folder.read("stdin.txt"), "");
}

// Our standard output carries the watch mode's event lines: a program's output
// goes to our standard error when kept, and nowhere otherwise.
TEST(Processes, OutputGoesToStandardErrorWhenKeptAndNowhereOtherwise) {
    WorkFolder folder;
    FakeClock clock;
    PosixProcesses processes(clock);
    writeScript(folder, "talk.sh", "echo out; echo err >&2\n");
    fflush(stdout);
    fflush(stderr);
    const int savedOut = dup(1), savedErr = dup(2);
    const int outFile = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFile = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(outFile, 1);
    dup2(errFile, 2);
    for (bool keep : {true, false}) {
        processes.start(ProcessLaunch{.program = (folder.path() / "talk.sh").string(), .keepOutput = keep});
        waitForEnd(processes);
    }
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    for (int fd : {savedOut, savedErr, outFile, errFile}) close(fd);
    EXPECT_EQ(folder.read("stdout.txt"), "");
    EXPECT_EQ(folder.read("stderr.txt"), "out\nerr\n");
}

TEST(Processes, KilledAfterItsTimeLimitOnTheClock) {
    FakeClock clock;
    PosixProcesses processes(clock);
    processes.start(ProcessLaunch{.program = "sleep", .args = {"30"}, .timeLimit = 60});
    clock.advance(59);
    EXPECT_TRUE(processes.reap().empty());
    clock.advance(1.5);
    const auto ended = processes.reap();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].timedOut);
    EXPECT_EQ(ended[0].signal, SIGKILL);
    EXPECT_EQ(processes.running(), 0);
}

// The program and all it starts form a group of their own; the time limit, on the
// monotonic clock, and the end of the service (the stop) kill the group whole, also
// what the program left running when it ended by itself.
TEST(Processes, TheLimitAndTheStopKillTheWholeGroup) {
    struct Case {
        const char* what;
        const char* script;
        bool endsByItself;  // the program ends at once, leaving its background command
        bool stop;          // the service ends (else the time limit comes)
    } cases[] = {
        {"a foreground command at the limit", "sleep 1000\n", false, false},
        {"a background and a foreground command at the limit", "sleep 1000 &\nsleep 1000\n", false, false},
        {"a background command left by a program that ended", "sleep 1000 &\nexit 0\n", true, false},
        {"a background and a foreground command at the stop", "sleep 1000 &\nsleep 1000\n", false, true},
        {"a background command left by a program that ended, at the stop", "sleep 1000 &\nexit 0\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkFolder folder;
        FakeClock clock;
        std::optional<PosixProcesses> processes(std::in_place, clock);
        writeScript(folder, "run.sh", c.script);
        const pid_t group =
            processes->start(ProcessLaunch{.program = (folder.path() / "run.sh").string(), .timeLimit = 60});
        EXPECT_EQ(getpgid(group), group) << "a group of its own";
        EXPECT_NE(getpgid(group), getpgrp());
        if (c.endsByItself) {
            ASSERT_TRUE(wokenByAnEnd(*processes));
            const auto ended = processes->reap();
            ASSERT_EQ(ended.size(), 1u);
            EXPECT_EQ(ended[0].exitStatus, 0);
            EXPECT_FALSE(ended[0].timedOut);
            EXPECT_EQ(liveMembers(group), 1) << "its background command runs on until the limit";
        }
        if (c.stop) {
            processes.reset();
        } else {
            clock.advance(59);
            processes->reap();
            EXPECT_GT(liveMembers(group), 0) << "not before the limit";
            clock.advance(1.5);
            const auto ended = processes->reap();
            ASSERT_EQ(ended.size(), c.endsByItself ? 0u : 1u);
            if (!c.endsByItself) {
                EXPECT_TRUE(ended[0].timedOut);
                EXPECT_EQ(ended[0].signal, SIGKILL);
            }
        }
        EXPECT_TRUE(groupGone(group));
    }
}

// A program that ended by itself is told as it ended, however late it is reaped:
// only a program that is killed has timed out.
TEST(Processes, AProgramThatEndedBeforeALateReapHasNotTimedOut) {
    WorkFolder folder;
    FakeClock clock;
    PosixProcesses processes(clock);
    writeScript(folder, "run.sh", "exit 3\n");
    processes.start(ProcessLaunch{.program = (folder.path() / "run.sh").string(), .timeLimit = 60});
    ASSERT_TRUE(wokenByAnEnd(processes));
    clock.advance(100);
    const auto ended = processes.reap();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].exitStatus, 3);
    EXPECT_FALSE(ended[0].timedOut);
}

// The wake descriptor is readable once a program has ended and quiet again once it
// is reaped, so that a wait neither misses an end nor spins on one; what is due
// counts down to the limit on the clock.
TEST(Processes, TheWakeDescriptorTellsOfAnEndAndTheLimitIsDue) {
    WorkFolder folder;
    FakeClock clock;
    PosixProcesses processes(clock);
    EXPECT_EQ(processes.secondsUntilDue(), Housekeeping::NothingDue);
    const int fd = processes.wakeDescriptor();
    ASSERT_GE(fd, 0);
    writeScript(folder, "wait.sh", "read line < fifo\n");
    ASSERT_EQ(mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
    processes.start(ProcessLaunch{.program = (folder.path() / "wait.sh").string(), .timeLimit = 60});
    clock.advance(20);
    EXPECT_NEAR(processes.secondsUntilDue(), 40, 1e-9);
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "quiet while it runs";
    {
        std::ofstream release(folder.path() / "fifo");
        release << "go\n";
    }
    ASSERT_TRUE(wokenByAnEnd(processes));
    EXPECT_EQ(processes.reap().size(), 1u);
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "quiet once reaped";
    EXPECT_EQ(processes.secondsUntilDue(), Housekeeping::NothingDue);
}

// A service runs programs for months: each one reaped leaves no descriptor behind.
TEST(Processes, AReapedProgramLeavesNoDescriptor) {
    WorkFolder folder;
    FakeClock clock;
    PosixProcesses processes(clock);
    writeScript(folder, "run.sh", "exit 0\n");
    auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = openDescriptors();
    for (int i = 0; i < 3; ++i) {
        processes.start(ProcessLaunch{.program = (folder.path() / "run.sh").string()});
        ASSERT_TRUE(wokenByAnEnd(processes));
        EXPECT_EQ(processes.reap().size(), 1u);
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(Processes, AProgramThatIsNotThereIsFileNotFound) {
    FakeClock clock;
    PosixProcesses processes(clock);
    try {
        processes.start(ProcessLaunch{.program = "/nonexistent/notify-me"});
        FAIL() << "started";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.code(), err::FileNotFound);
    }
    EXPECT_EQ(processes.running(), 0);
}

TEST(Processes, ProgramFoundOnlyWhenExecutable) {
    WorkFolder folder;
    writeScript(folder, "yes.sh", "exit 0\n");
    folder.write("plain.txt", "text");
    const std::string dir = folder.path().string();
    EXPECT_TRUE(programFound(dir + "/yes.sh", nullptr));
    EXPECT_FALSE(programFound(dir + "/plain.txt", nullptr));
    EXPECT_FALSE(programFound(dir, nullptr));  // a folder
    EXPECT_TRUE(programFound("yes.sh", ("/nonexistent:" + dir).c_str()));
    EXPECT_FALSE(programFound("plain.txt", dir.c_str()));
    EXPECT_FALSE(programFound("", dir.c_str()));
}

}  // namespace
}  // namespace zv
