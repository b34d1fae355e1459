#include "notify/on_call.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/test_program.hpp"
#include "platform/cp437.hpp"
#include "platform/posix_processes.hpp"

namespace zv {
namespace {

using test::FakeClock;
using test::FakeProcesses;
using test::RecordingSink;
using test::WorkFolder;

CallData aCall() {
    return CallData{.date = "01-15-1990", .time = "14:22:05", .firstRingDate = "01-15-1990", .firstRingTime = "14:21:51",
                    .rings = 3, .number = "5551234", .name = "SMITH JOHN", .callNumber = 7};
}

TEST(OnCall, TheCallGoesIntoTheEnvironmentAndTheOutputIsKeptInWatchMode) {
    FakeProcesses processes;
    RecordingSink events;
    OnCallRunner runner(processes, events, "/usr/local/bin/page-me", true);
    runner.start(aCall());
    ASSERT_EQ(processes.started.size(), 1u);
    const ProcessLaunch& launch = processes.started[0];
    EXPECT_EQ(launch.program, "/usr/local/bin/page-me");
    EXPECT_TRUE(launch.args.empty());
    EXPECT_TRUE(launch.keepOutput);
    EXPECT_EQ(launch.timeLimit, 60);
    EXPECT_EQ(launch.environment,
              (std::vector<std::string>{"ZADOVAZI_DATE=01-15-1990", "ZADOVAZI_TIME=14:22:05", "ZADOVAZI_RINGS=3",
                                        "ZADOVAZI_NUMBER=5551234", "ZADOVAZI_NAME=SMITH JOHN",
                                        "ZADOVAZI_CALL_NUMBER=7", "ZADOVAZI_FIRST_RING=01-15-1990 14:21:51",
                                        "ZADOVAZI_ENDED=01-15-1990 14:22:05"}));
    processes.exitStatus = 0;
    runner.poll();
    EXPECT_EQ(events.lines, (std::vector<std::string>{"on-call 0"}));
}

TEST(OnCall, NothingRunsWithoutAProgramAndOutputIsDiscardedInFullScreen) {
    FakeProcesses processes;
    RecordingSink events;
    OnCallRunner none(processes, events, "", false);
    none.start(aCall());
    EXPECT_TRUE(processes.started.empty());
    OnCallRunner fullScreen(processes, events, "page-me", false);
    fullScreen.start(aCall());
    ASSERT_EQ(processes.started.size(), 1u);
    EXPECT_FALSE(processes.started[0].keepOutput);
}

TEST(OnCall, AProgramThatWillNotStartIsAnErrorEventNotAStop) {
    FakeClock clock;
    PosixProcesses processes(clock);
    RecordingSink events;
    OnCallRunner runner(processes, events, "/nonexistent/page-me", true);
    runner.start(aCall());
    EXPECT_EQ(events.lines, (std::vector<std::string>{"error 53"}));
}

// Caller ID comes from the phone line: whatever it holds reaches the program as the
// value of one variable and is never read by a shell.
TEST(OnCall, AHostileCallerNameIsDataAndRunsNothing) {
    WorkFolder folder;
    FakeClock clock;
    PosixProcesses processes(clock);
    RecordingSink events;
    folder.write("record.sh",
                 "#!/bin/sh\n"
                 "printf '%s' \"$ZADOVAZI_NAME\" > name.txt\n"
                 "printf '%s' \"$ZADOVAZI_NUMBER\" > number.txt\n");
    chmod((folder.path() / "record.sh").c_str(), 0755);
    OnCallRunner runner(processes, events, (folder.path() / "record.sh").string(), false);

    CallData call = aCall();
    call.name = "$(touch x)`touch y`; touch z \"q'\nX";
    call.number = "555;touch w|\x1b[2J";
    runner.start(call);
    while (processes.running() > 0) {
        runner.poll();
        usleep(2000);
    }
    EXPECT_EQ(events.lines, (std::vector<std::string>{"on-call 0"}));
    EXPECT_EQ(folder.read("name.txt"), cp437ToUtf8(call.name));
    EXPECT_EQ(folder.read("number.txt"), cp437ToUtf8(call.number));
    for (const char* made : {"x", "y", "z", "w"}) EXPECT_FALSE(std::filesystem::exists(folder.path() / made)) << made;
}

}  // namespace
}  // namespace zv
