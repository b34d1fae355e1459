#include "platform/processes/posix_processes.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fakes/fake_clock.hpp"
#include "fakes/test_program.hpp"

namespace zv {
namespace {

using test::FakeClock;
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

TEST(Processes, RunsTheProgramWithItsEnvironmentAndReportsTheExitStatus) {
    WorkFolder folder;
    FakeClock clock;
    PosixProcesses processes(clock);
    writeScript(folder, "run.sh",
                "printf '%s|%s' \"$GREETING\" \"$1\" > out.txt\n"
                "cat > stdin.txt\n"  // stdin is /dev/null: ends at once, empty
                "exit 3\n");
    ProcessLaunch launch{.program = (folder.path() / "run.sh").string(), .args = {"arg one"},
                     .environment = {"GREETING=hello there"}};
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
