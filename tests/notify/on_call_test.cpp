/*
 * Checks how OnCallRunner hands a call to an outside program through environment variables and
 * turns the outcome into events. start() launches the program or, where that fails, tells an error
 * event itself; poll() later finds that the program has ended and tells its status. Tests of the
 * launch details use FakeProcesses, which records each start, while those that need a real child
 * or a real failure use PosixProcesses. Time comes from a FakeClock there, so a limit of a minute
 * passes without a minute's wait.
 */
#include "notify/on_call.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <filesystem>

#include "base/cp437.hpp"
#include "fakes/fake_clock.hpp"
#include "fakes/fake_keyboard.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/test_program.hpp"
#include "platform/processes/posix_processes.hpp"
#include "platform/terminal/housekept_keyboard.hpp"

namespace zv {
namespace {

using test::FakeClock;
using test::FakeKeyboard;
using test::FakeProcesses;
using test::RecordingSink;
using test::WorkFolder;

// The first ring and the end lie 14 seconds apart, so a test can tell a variable filled from the
// wrong pair of fields. The fields for paging and hanging up are left at their defaults, which the
// first test expects to read as paged, with no reason, and not hung up.
CallData aCall() {
    return CallData{.date = "01-15-1990",
                    .time = "14:22:05",
                    .firstRingDate = "01-15-1990",
                    .firstRingTime = "14:21:51",
                    .rings = 3,
                    .number = "5551234",
                    .name = "SMITH JOHN",
                    .callNumber = 7,
                    .listedName = "MOM"};
}

TEST(OnCall, TheCallGoesIntoTheEnvironmentAndTheOutputIsKeptInWatchMode) {
    FakeProcesses processes;
    RecordingSink events;
    OnCallRunner runner(processes, events, "/usr/local/bin/page-me", ProgramOutput::ToStandardError);
    runner.start(aCall());
    ASSERT_EQ(processes.started.size(), 1u);
    // The reference points into the fake's vector, so it holds only until another start adds to
    // that vector.
    const ProcessLaunch& launch = processes.started[0];
    EXPECT_EQ(launch.program, "/usr/local/bin/page-me");
    EXPECT_TRUE(launch.args.empty());
    EXPECT_TRUE(launch.keepOutput);
    EXPECT_EQ(launch.timeLimit, 60);
    // Comparing whole vectors fixes the order and the absence of extra entries as well as the
    // values. Date and time are joined with a space: 01-15-1990 and 14:21:51 become the one value
    // of ZADOVAZI_FIRST_RING, while ZADOVAZI_ENDED repeats ZADOVAZI_DATE and ZADOVAZI_TIME.
    EXPECT_EQ(launch.environment, (std::vector<std::string>{
                                      "ZADOVAZI_DATE=01-15-1990", "ZADOVAZI_TIME=14:22:05", "ZADOVAZI_RINGS=3",
                                      "ZADOVAZI_NUMBER=5551234", "ZADOVAZI_NAME=SMITH JOHN", "ZADOVAZI_LISTED_NAME=MOM",
                                      "ZADOVAZI_CALL_NUMBER=7", "ZADOVAZI_FIRST_RING=01-15-1990 14:21:51",
                                      "ZADOVAZI_EVENT=call", "ZADOVAZI_ENDED=01-15-1990 14:22:05", "ZADOVAZI_PAGED=1",
                                      "ZADOVAZI_NOT_PAGED=", "ZADOVAZI_HUNG_UP=0"}));
    // A call the rules leave out says so, and why.
    CallData blocked = aCall();
    blocked.paged = false;
    blocked.notPaged = "not listed";
    blocked.hungUp = true;
    // callEnvironment() is asked directly, so no second program starts and the poll below has only
    // the first one's end to report.
    const std::vector<std::string> told = callEnvironment(blocked, CallProgram::OnCall);
    for (const char* entry : {"ZADOVAZI_PAGED=0", "ZADOVAZI_NOT_PAGED=not listed", "ZADOVAZI_HUNG_UP=1"})
        EXPECT_NE(std::find(told.begin(), told.end(), entry), told.end()) << entry;
    processes.exitStatus = 0;
    runner.poll();
    EXPECT_EQ(events.lines, (std::vector<std::string>{"on-call 0"}));
}

// The on-ring program is started by the same runner under its own names: what a
// script is told it is run for, the error when it will not start, the event of its end.
TEST(OnCall, TheOnRingProgramGoesByItsOwnNames) {
    // The recorded line of an error shows its code but not its text, so the text is collected
    // separately. The base is called first to keep the ordinary lines coming; get_if gives null
    // for the other kinds of event.
    struct MessageSink : RecordingSink {
        void tell(const Event& event) override {
            RecordingSink::tell(event);
            if (const auto* error = std::get_if<ErrorEvent>(&event)) messages.push_back(error->message);
        }
        std::vector<std::string> messages;
    };
    FakeProcesses processes;
    MessageSink events;
    OnCallRunner runner(processes, events, "push-me", ProgramOutput::Dropped, CallProgram::OnRing);
    CallData ringing = aCall();
    ringing.rings = 1;
    // A status other than zero is still an ordinary end: it comes out as "on-ring 3", not as an
    // error.
    processes.exitStatus = 3;
    runner.start(ringing);
    ASSERT_EQ(processes.started.size(), 1u);
    const ProcessLaunch& launch = processes.started[0];
    EXPECT_EQ(launch.timeLimit, 60);
    // Nine entries are expected against the on-call program's thirteen: the end, both paging
    // entries and the hang-up are left out, not sent empty.
    EXPECT_EQ(launch.environment,
              (std::vector<std::string>{"ZADOVAZI_DATE=01-15-1990", "ZADOVAZI_TIME=14:22:05", "ZADOVAZI_RINGS=1",
                                        "ZADOVAZI_NUMBER=5551234", "ZADOVAZI_NAME=SMITH JOHN",
                                        "ZADOVAZI_LISTED_NAME=MOM", "ZADOVAZI_CALL_NUMBER=7",
                                        "ZADOVAZI_FIRST_RING=01-15-1990 14:21:51", "ZADOVAZI_EVENT=ring"}))
        << "a call still ringing has no end";
    runner.poll();
    EXPECT_EQ(events.lines, (std::vector<std::string>{"on-ring 3"}));

    FakeClock clock;
    // A real start is needed here, because the path must fail to launch. The messages hold exactly
    // one entry afterwards, so the run above added none.
    PosixProcesses real(clock);
    OnCallRunner missing(real, events, "/nonexistent/push-me", ProgramOutput::ToStandardError, CallProgram::OnRing);
    missing.start(ringing);
    EXPECT_EQ(events.messages, (std::vector<std::string>{"ON-RING PROGRAM NOT STARTED"}));
}

TEST(OnCall, NothingRunsWithoutAProgramAndOutputIsDiscardedInFullScreen) {
    FakeProcesses processes;
    RecordingSink events;
    // Both runners share one FakeProcesses, so the count of one after the second start also
    // confirms that the empty program name launched nothing.
    OnCallRunner none(processes, events, "", ProgramOutput::Dropped);
    none.start(aCall());
    EXPECT_TRUE(processes.started.empty());
    OnCallRunner fullScreen(processes, events, "page-me", ProgramOutput::Dropped);
    fullScreen.start(aCall());
    ASSERT_EQ(processes.started.size(), 1u);
    EXPECT_FALSE(processes.started[0].keepOutput);
}

TEST(OnCall, AProgramThatWillNotStartIsAnErrorEventNotAStop) {
    FakeClock clock;
    PosixProcesses processes(clock);
    RecordingSink events;
    OnCallRunner runner(processes, events, "/nonexistent/page-me", ProgramOutput::ToStandardError);
    runner.start(aCall());
    // No poll() comes before this check: the failure is told from within start(), which returns
    // normally.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"error 53"}));
}

// Caller ID comes from the phone line: whatever it holds reaches the program as the
// value of one variable and is never read by a shell.
TEST(OnCall, AHostileCallerNameIsDataAndRunsNothing) {
    WorkFolder folder;
    FakeClock clock;
    PosixProcesses processes(clock);
    RecordingSink events;
    // The script writes to relative names that are then read from the work folder, so it has to
    // run with that folder as its current directory. printf '%s' with a quoted variable adds no
    // newline and interprets nothing in the value, which allows an exact comparison.
    folder.write("record.sh",
                 "#!/bin/sh\n"
                 "printf '%s' \"$ZADOVAZI_NAME\" > name.txt\n"
                 "printf '%s' \"$ZADOVAZI_NUMBER\" > number.txt\n"
                 "printf '%s' \"$ZADOVAZI_LISTED_NAME\" > listed.txt\n");
    // Without the execute permission the script could not be started as a program.
    chmod((folder.path() / "record.sh").c_str(), 0755);
    OnCallRunner runner(processes, events, (folder.path() / "record.sh").string(), ProgramOutput::Dropped);

    CallData call = aCall();
    // Each touch names a different file, so a failure at the end tells which form was executed: x
    // and y stand in the two kinds of command substitution, z after a semicolon, w in the number
    // and v in the listed name.
    call.name = "$(touch x)`touch y`; touch z \"q'\nX";
    call.number = "555;touch w|\x1b[2J";
    call.listedName = "M\x81M $(touch v)\r\n";  // a list entry holds any bytes
    runner.start(call);
    while (processes.running() > 0) {
        runner.poll();
        // The child runs in real time, which the fake clock does not move, so the loop gives it
        // real milliseconds between polls.
        usleep(2000);
    }
    EXPECT_EQ(events.lines, (std::vector<std::string>{"on-call 0"}));
    // The program receives the text converted to UTF-8, not the raw CP437 bytes, hence the same
    // conversion on the expected side.
    EXPECT_EQ(folder.read("name.txt"), cp437ToUtf8(call.name));
    EXPECT_EQ(folder.read("number.txt"), cp437ToUtf8(call.number));
    EXPECT_EQ(folder.read("listed.txt"), cp437ToUtf8(call.listedName));
    for (const char* made : {"x", "y", "z", "w", "v"})
        EXPECT_FALSE(std::filesystem::exists(folder.path() / made)) << made;
}

// The full-screen program's keyboard attends to the on-call programs: a screen that
// waits minutes for a key (the error screen) still has a hung program killed at its
// limit, with its wake descriptor among the wait's sources.
TEST(OnCall, AWaitForAKeyKillsAHungProgramAtItsLimit) {
    WorkFolder folder;
    FakeClock clock;
    FakeKeyboard keys(clock);
    PosixProcesses processes(clock);
    RecordingSink events;
    // The sink needs the clock to stamp its events; timeOf() below depends on it.
    events.clock = &clock;
    folder.write("hang.sh", "#!/bin/sh\nsleep 1000\n");
    chmod((folder.path() / "hang.sh").c_str(), 0755);
    OnCallRunner runner(processes, events, (folder.path() / "hang.sh").string(), ProgramOutput::Dropped);
    // The wrapper ties the runner to the wait: while waitForKey() waits on it, the runner is
    // attended to as well.
    HousekeptKeyboard keyboard(keys, runner);
    const double started = clock.elapsed();
    runner.start(aCall());
    // The key comes long after the limit of 60 seconds. If the program were dealt with only when a
    // key arrives, the event would carry a time near 300 instead.
    keys.at(300, "y");
    EXPECT_EQ(waitForKey(keyboard), "y");
    // The -1 stands where an exit status would be, since a program killed by signal 9 (SIGKILL)
    // has none.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"on-call -1 signal 9 timed out"}));
    EXPECT_NEAR(events.timeOf("on-call") - started, 60, 1e-6);
    EXPECT_EQ(keys.lastSources(), std::vector<int>{processes.wakeDescriptor()});
}

}  // namespace
}  // namespace zv
