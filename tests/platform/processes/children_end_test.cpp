// The programs we start end with us, whatever they do: what leaves their group
// (setsid) is still ended at their limit and at our end, every signal that ends us
// ends them too, and they get none of our descriptors but the standard three.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "fakes/fake_clock.hpp"
#include "fakes/process_group.hpp"
#include "fakes/test_program.hpp"
#include "platform/processes/posix_processes.hpp"

namespace zv {
namespace {

using test::FakeClock;
using test::WorkFolder;

void writeScript(const WorkFolder& folder, const std::string& name, const std::string& body) {
    folder.write(name, "#!/bin/sh\n" + body);
    chmod((folder.path() / name).c_str(), 0755);
}

// The process is there and not a zombie.
bool running(pid_t pid) {
    const std::string stat = test::procText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The process is gone for good: ended and reaped, no zombie left.
bool gone(pid_t pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

// Waits (ten seconds at most) until the condition holds, calling `meanwhile` between
// the looks.
template <class Condition, class Meanwhile>
bool eventually(Condition condition, Meanwhile meanwhile) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        meanwhile();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The pids the script wrote into the file, once it is there whole.
std::vector<pid_t> pidsIn(const WorkFolder& folder, const std::string& name) {
    std::vector<pid_t> pids;
    eventually([&] { return folder.exists(name); }, [] {});
    std::istringstream in(folder.read(name));
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
}

// A command that calls setsid leaves the program's group, and one left by a program
// that ended comes to us as an orphan: the limit and our end still end it, and it
// is reaped, not left a zombie.
TEST(ChildrenEnd, WhatLeavesTheGroupWithSetsidIsEndedAtTheLimitAndAtOurEnd) {
    struct Case {
        const char* what;
        const char* script;
        bool stop;  // our end comes (else the limit)
    } cases[] = {
        {"left by a program that ended, at the limit", "setsid sleep 1000 &\necho $! > left.tmp\nmv left.tmp left\n",
         false},
        {"left by a program still running, at the limit",
         "setsid sleep 1000 &\necho $! > left.tmp\nmv left.tmp left\nsleep 1000\n", false},
        {"left by a program that ended, at our end", "setsid sleep 1000 &\necho $! > left.tmp\nmv left.tmp left\n",
         true},
        {"left by a program still running, at our end",
         "setsid sleep 1000 &\necho $! > left.tmp\nmv left.tmp left\nsleep 1000\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkFolder folder;
        FakeClock clock;
        std::optional<PosixProcesses> processes(std::in_place, clock);
        writeScript(folder, "run.sh", c.script);
        processes->start(ProcessLaunch{.program = (folder.path() / "run.sh").string(), .timeLimit = 60});
        const std::vector<pid_t> left = pidsIn(folder, "left");
        ASSERT_EQ(left.size(), 1u);
        const pid_t leftOver = left[0];
        ASSERT_TRUE(running(leftOver));
        EXPECT_EQ(getsid(leftOver), leftOver) << "a session of its own, out of the program's group";
        processes->reap();
        if (c.stop) {
            processes.reset();
            EXPECT_TRUE(gone(leftOver)) << "ended and reaped at our end";
            continue;
        }
        clock.advance(59);
        for (int i = 0; i < 5; ++i) processes->reap();
        EXPECT_TRUE(running(leftOver)) << "not before the limit";
        clock.advance(1.5);
        EXPECT_TRUE(eventually([&] { return gone(leftOver); }, [&] { processes->reap(); }))
            << "ended and reaped at the limit";
        EXPECT_EQ(processes->running(), 0);
    }
}

// The on-call and on-ring programs each have their own Processes: the one with
// nothing running neither takes the other's program for an orphan nor ends what
// that program left before the program's limit.
TEST(ChildrenEnd, AnotherProcessesKeepsTheLimitOfWhatAProgramLeft) {
    WorkFolder folder;
    FakeClock clock;
    PosixProcesses onCall(clock), onRing(clock);
    writeScript(folder, "run.sh", "setsid sleep 1000 &\necho $! > left.tmp\nmv left.tmp left\nexit 0\n");
    const pid_t program = onCall.start(ProcessLaunch{.program = "sleep", .args = {"1000"}, .timeLimit = 60});
    onCall.start(ProcessLaunch{.program = (folder.path() / "run.sh").string(), .timeLimit = 60});
    const pid_t leftOver = pidsIn(folder, "left").at(0);
    clock.advance(30);
    for (int i = 0; i < 5; ++i) {
        onRing.reap();
        onCall.reap();
    }
    EXPECT_TRUE(running(program)) << "a program started is nobody's orphan";
    EXPECT_TRUE(running(leftOver)) << "what the program left lives until the program's limit";
    clock.advance(31);
    EXPECT_TRUE(eventually([&] { return gone(leftOver); }, [&] { onRing.reap(); })) << "and ends there";
}

// Every signal that ends us (and removes the lock files) ends the programs too:
// their groups and what left them with setsid. The program being killed is a
// subprocess of the test that starts a program and waits for its signal.
TEST(ChildrenEnd, EverySignalThatEndsUsEndsThePrograms) {
    for (const int sig : {SIGHUP, SIGPIPE, SIGUSR1, SIGALRM, SIGTERM, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        WorkFolder folder;
        writeScript(folder, "run.sh",
                    "sleep 1000 &\nin_group=$!\nsetsid sleep 1000 &\necho $$ $in_group $! > pids.tmp\n"
                    "mv pids.tmp pids\nsleep 1000\n");
        const std::string script = (folder.path() / "run.sh").string();
        const pid_t us = ::fork();
        ASSERT_GE(us, 0);
        if (us == 0) {
            FakeClock clock;
            PosixProcesses processes(clock);
            processes.start(ProcessLaunch{.program = script, .timeLimit = 60});
            for (;;) ::pause();
        }
        const std::vector<pid_t> pids = pidsIn(folder, "pids");
        ASSERT_EQ(pids.size(), 3u);
        for (pid_t pid : pids) EXPECT_TRUE(running(pid));
        ::kill(us, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(us, &status, 0), us);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "ended by the signal itself";
        for (pid_t pid : pids)
            EXPECT_TRUE(eventually([&] { return !running(pid); }, [] {})) << "process " << pid << " still runs";
    }
}

// A program gets standard input, output and error, and no other descriptor of ours
// (the modem's port, the call log, what our own parent gave us).
TEST(ChildrenEnd, AProgramGetsOnlyTheStandardDescriptors) {
    WorkFolder folder;
    FakeClock clock;
    PosixProcesses processes(clock);
    int leaked[2];
    ASSERT_EQ(::pipe(leaked), 0);  // no close-on-exec, as a descriptor we inherited has none
    const int file = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(file, 3);
    // The program's output goes to our standard error, here a file.
    std::fflush(stderr);
    const int savedErr = ::dup(2);
    const int listing = ::open("fds", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(listing, 2);
    processes.start(ProcessLaunch{.program = "ls", .args = {"/proc/self/fd"}, .keepOutput = true});
    const bool ended = eventually([&] { return processes.running() == 0; }, [&] { processes.reap(); });
    ::dup2(savedErr, 2);
    for (int fd : {leaked[0], leaked[1], file, savedErr, listing}) ::close(fd);
    ASSERT_TRUE(ended);
    EXPECT_EQ(folder.read("fds"), "0\n1\n2\n3\n") << "3 is the folder ls reads";
}

}  // namespace
}  // namespace zv
