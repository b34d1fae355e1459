// Received calls into a call log that another program holds: the line waits in
// memory, the loop goes on, and the line goes in once the log is free; a long wait
// is told, and never drops the line while the program runs.
#include "notify/received_call_log.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "activate/ring_fixture.hpp"
#include "activate/ring_monitor.hpp"
#include "base/blank_text.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/file_size_limit.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/test_program.hpp"
#include "notify/finished_call.hpp"

namespace zv {
namespace {

using Lines = std::vector<std::string>;
using test::WaitingRow;

// A lock on the log held by another program (`flock -s CALLS.LOG sleep 60`).
class OtherProgramsLock {
public:
    explicit OtherProgramsLock(const char* name) : fd_(::open(name, O_RDONLY | O_CLOEXEC)) {
        EXPECT_EQ(::flock(fd_, LOCK_SH), 0);
    }
    ~OtherProgramsLock() { ::close(fd_); }
    OtherProgramsLock(const OtherProgramsLock&) = delete;
    OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;
    void release() { ::flock(fd_, LOCK_UN); }

private:
    int fd_;
};

TEST(ReceivedCallLog, ALineWaitsForTheLockInOrderAndGoesInOnceItIsFree) {
    test::WorkFolder folder;
    folder.write("CALLS.LOG", "OLD\r\n\x1A");
    OtherProgramsLock lock("CALLS.LOG");
    PosixFiles files;
    ReceivedCallLog log;
    EXPECT_EQ(log.secondsToNext(0), ReceivedCallLog::Never) << "nothing waits";

    ReceivedCallLog::Tried tried = log.append(files, "CALLS.LOG", "FIRST", 10);
    EXPECT_EQ(tried.logged, 0u);
    EXPECT_FALSE(tried.failure);
    EXPECT_EQ(log.waiting(), 1u);
    EXPECT_DOUBLE_EQ(log.secondsToNext(10), ReceivedCallLog::RetryEvery);
    // A later call waits behind it, and is tried with it when their time comes.
    EXPECT_EQ(log.append(files, "CALLS.LOG", "SECOND", 10.5).logged, 0u);
    EXPECT_EQ(log.waiting(), 2u);
    EXPECT_DOUBLE_EQ(log.secondsToNext(10.5), 0.5);
    lock.release();
    EXPECT_EQ(log.retry(files, 10.9).logged, 0u) << "not yet time";
    EXPECT_EQ(folder.read("CALLS.LOG"), "OLD\r\n\x1A");
    EXPECT_EQ(log.secondsToNext(11), 0);
    EXPECT_EQ(log.retry(files, 11).logged, 2u);
    EXPECT_EQ(folder.read("CALLS.LOG"), "OLD\r\nFIRST\r\nSECOND\r\n\x1A");
    EXPECT_EQ(log.waiting(), 0u);
    EXPECT_EQ(log.secondsToNext(11), ReceivedCallLog::Never);
    EXPECT_EQ(log.append(files, "CALLS.LOG", "THIRD", 12).logged, 1u) << "a free log takes a line at once";
}

TEST(ReceivedCallLog, AMinutesWaitIsToldOnceAndTheLineIsStillKept) {
    test::WorkFolder folder;
    folder.write("CALLS.LOG", "OLD\r\n");
    OtherProgramsLock lock("CALLS.LOG");
    PosixFiles files;
    ReceivedCallLog log;
    log.append(files, "CALLS.LOG", "A CALL", 0);
    std::vector<double> told;
    for (double t = 1; t <= 200; t += 1) {
        const ReceivedCallLog::Tried tried = log.retry(files, t);
        ASSERT_FALSE(tried.failure);
        if (tried.waitedLong) told.push_back(t);
    }
    EXPECT_EQ(told, std::vector<double>{ReceivedCallLog::LongWait});
    EXPECT_EQ(log.waiting(), 1u) << "never dropped";
    lock.release();
    EXPECT_EQ(log.retry(files, 201).logged, 1u);
    EXPECT_EQ(folder.read("CALLS.LOG"), "OLD\r\nA CALL\r\n");

    // The next line that waits a minute is told in its turn, also after a line that
    // waited was dropped for another failure.
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "after a dropped line" : "after a logged line");
        OtherProgramsLock again("CALLS.LOG");
        const double from = 1000 * (dropped ? 2 : 1);
        log.append(files, "CALLS.LOG", "WAITS", from);
        int toldNow = 0;
        for (double t = from + 1; t <= from + 61; t += 1) toldNow += log.retry(files, t).waitedLong;
        EXPECT_EQ(toldNow, 1);
        if (!dropped) {
            again.release();
            EXPECT_EQ(log.retry(files, from + 62).logged, 1u);
            continue;
        }
        std::filesystem::rename("CALLS.LOG", "CALLS.OLD");
        std::filesystem::create_directory("CALLS.LOG");  // no file to write now
        EXPECT_TRUE(log.retry(files, from + 62).failure);
        EXPECT_EQ(log.waiting(), 0u);
        std::filesystem::remove("CALLS.LOG");
        std::filesystem::rename("CALLS.OLD", "CALLS.LOG");
        OtherProgramsLock onceMore("CALLS.LOG");
        log.append(files, "CALLS.LOG", "WAITS TOO", from + 100);
        toldNow = 0;
        for (double t = from + 101; t <= from + 161; t += 1) toldNow += log.retry(files, t).waitedLong;
        EXPECT_EQ(toldNow, 1);
    }
}

TEST(ReceivedCallLog, ALineThatFailsOtherwiseIsDroppedWithWhy) {
    test::WorkFolder folder;
    std::filesystem::create_directory("CALLS.LOG");
    PosixFiles files;
    ReceivedCallLog log;
    const ReceivedCallLog::Tried tried = log.append(files, "CALLS.LOG", "A CALL", 0);
    ASSERT_TRUE(tried.failure);
    EXPECT_EQ(tried.failure->code(), err::PathFileAccessError);
    EXPECT_EQ(log.waiting(), 0u);
    // A log the settings name with blanks only is no file to make.
    const ReceivedCallLog::Tried blank = log.append(files, "   ", "A CALL", 1);
    ASSERT_TRUE(blank.failure);
    EXPECT_EQ(callNotLoggedText("   ", *blank.failure), "CALL NOT LOGGED: SET LOG FILE NAME IN SETTINGS");
    EXPECT_FALSE(std::filesystem::exists("   "));
}

// The notes of both loops: the status and events that a wait for the log tells,
// and the end of the watch mode with a line still waiting.
struct NotesRig {
    test::WorkFolder folder;
    test::FakeClock clock;
    test::RecordingSink events;
    test::FakeProcesses processes;
    NotifyOptions options;
    OnCallRunner runner{processes, events, "", ProgramOutput::Dropped};
    NoProcesses none;
    OnCallRunner noRing{none, events, "", ProgramOutput::Dropped, CallProgram::OnRing};
    Notifier notifier{events, runner, noRing, options};
    PosixFiles files;
    std::string logName = "CALLS.LOG";
    CallList calls;
    CallNotes notes{notifier, files, clock, logName, calls.waitingLines};

    NotesRig() {
        options.logCalls = true;
        folder.write("CALLS.LOG", "");
    }
    void call() {
        FinishedCall c;
        c.rings = 3;
        notes.note(calls, c);
    }
    // Each second of the loop for `seconds`.
    void loop(double seconds, const std::function<void()>& each = nullptr) {
        for (double end = clock.monotonic() + seconds; clock.monotonic() < end;) {
            clock.advance(std::min(notes.secondsToLogRetry(), 1.0));
            if (each) each();
            notes.retryLog();
        }
    }
    std::size_t logLines() { return static_cast<std::size_t>(std::ranges::count(folder.read("CALLS.LOG"), '\n')); }
};

TEST(ReceivedCallLog, TheNotesTellALongWaitAndWhenTheLineIsIn) {
    NotesRig f;
    OtherProgramsLock lock("CALLS.LOG");
    f.call();
    EXPECT_EQ(f.events.lines, (Lines{"call 3"})) << "the call is told at once";
    EXPECT_EQ(f.notes.logStatus(), "");
    f.loop(58.5);  // tried each second, up to 59 s after the call
    EXPECT_EQ(f.events.lines, (Lines{"call 3"}));
    f.loop(1);
    EXPECT_EQ(f.events.lines, (Lines{"call 3", "error 70"}));
    EXPECT_EQ(f.notes.logStatus(), CallsWaitForLogText);
    f.call();  // a second call waits behind it
    lock.release();
    f.loop(1);
    EXPECT_EQ(f.logLines(), 2u);
    EXPECT_EQ(f.notes.logStatus(), "");
    EXPECT_EQ(f.events.lines, (Lines{"call 3", "error 70", "call 3", "recovered"}));
}

TEST(ReceivedCallLog, AtTheEndEachLineStillWaitingIsTold) {
    for (const bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "the lock is free at the end" : "the lock is held to the end");
        NotesRig f;
        OtherProgramsLock lock("CALLS.LOG");
        f.call();
        f.call();
        if (freed) lock.release();
        f.notes.giveUpLog();
        if (freed) {
            EXPECT_EQ(f.events.lines, (Lines{"call 3", "call 3"}));
            EXPECT_EQ(f.logLines(), 2u);
        } else {
            EXPECT_EQ(f.events.lines, (Lines{"call 3", "call 3", "error 70", "error 70"}));
            EXPECT_EQ(f.logLines(), 0u);
        }
        EXPECT_EQ(f.calls.waitingLines.waiting(), 0u);
    }
}

// ACTIVATE with a log another program keeps locked for 80 seconds: both calls are
// listed, told and paged on time, row 4 says after a minute that they wait, and
// both lines go in, in order, once the lock is free.
TEST(ReceivedCallLog, ActivateGoesOnWhileTheLogIsLockedAndLogsTheCallsOnceItIsFree) {
    test::WorkFolder folder;
    folder.write("CALLS.LOG", "OLD\r\n");
    test::RingRig rig;
    rig.derived.logFileName = "CALLS.LOG";
    rig.derived.callWait = 0;
    test::RecordingSink events;
    events.clock = &rig.p.clock;
    test::FakeProcesses processes;
    NotifyOptions options;
    options.logCalls = true;
    OtherProgramsLock lock("CALLS.LOG");
    rig.ringAt(0.5);
    rig.ringAt(30);
    std::string row4At75, row4At85;
    const double origin = rig.p.clock.elapsed() - rig.watch.now();
    rig.watch.setDeadline(200);
    rig.watch.escWhen([&](const TextScreen& s, double t) {
        if (t >= 75 && row4At75.empty()) row4At75 = test::trimmed(s.rowText(4)) + ".";
        if (t >= 80) lock.release();
        if (t >= 85 && row4At85.empty()) row4At85 = test::trimmed(s.rowText(4)) + ".";
        return t >= 90 && s.rowText(1).starts_with(WaitingRow);
    });
    OnCallRunner runner(processes, events, "", ProgramOutput::Dropped);
    NoProcesses none;
    OnCallRunner noRing(none, events, "", ProgramOutput::Dropped, CallProgram::OnRing);
    Notifier notifier{events, runner, noRing, options};
    ringMonitor(rig.sys, rig.derived, rig.calls, notifier);

    EXPECT_EQ(rig.calls.callCount, 2);
    EXPECT_EQ(rig.dials(), 2);
    EXPECT_LT(events.timeOf("call 1") - origin, 12) << "the first call is told on time";
    EXPECT_EQ(row4At75, std::string(CallsWaitForLogText) + ".");
    EXPECT_EQ(row4At85, ".") << "cleared once the calls are in";
    const std::string log = folder.read("CALLS.LOG");
    EXPECT_EQ(std::ranges::count(log, '\n'), 3) << log;
    Lines got;
    for (const std::string& l : events.lines)
        if (l.starts_with("error") || l == "recovered") got.push_back(l);
    EXPECT_EQ(got, (Lines{"error 70", "recovered"}));
}

// A line that waited for the lock and then cannot go in (the disk is full by then)
// is shown on row 4 as any call not logged is, while ACTIVATE goes on waiting.
TEST(ReceivedCallLog, ActivateShowsWhyALineThatWaitedCouldNotGoIn) {
    test::WorkFolder folder;
    folder.write("CALLS.LOG", "OLD\r\n");
    test::RingRig rig;
    rig.derived.logFileName = "CALLS.LOG";
    rig.derived.callWait = 0;
    test::RecordingSink events;
    test::FakeProcesses processes;
    NotifyOptions options;
    options.logCalls = true;
    options.pager = false;
    OtherProgramsLock lock("CALLS.LOG");
    std::optional<test::FileSizeLimit> disk;
    rig.ringAt(0.5);
    std::string row4At19, row4At25;
    rig.watch.setDeadline(100);
    rig.watch.escWhen([&](const TextScreen& s, double t) {
        if (t >= 19 && row4At19.empty()) row4At19 = test::trimmed(s.rowText(4)) + ".";
        if (t >= 20 && !disk) {
            disk.emplace(5);  // no room for another byte
            lock.release();
        }
        if (t >= 25 && row4At25.empty()) row4At25 = test::trimmed(s.rowText(4)) + ".";
        return t >= 26;
    });
    OnCallRunner runner(processes, events, "", ProgramOutput::Dropped);
    NoProcesses none;
    OnCallRunner noRing(none, events, "", ProgramOutput::Dropped, CallProgram::OnRing);
    Notifier notifier{events, runner, noRing, options};
    ringMonitor(rig.sys, rig.derived, rig.calls, notifier);
    disk.reset();

    EXPECT_EQ(row4At19, ".") << "waiting for the lock is not shown before a minute";
    EXPECT_EQ(row4At25, "CALL NOT LOGGED: THE DISK IS FULL.");
    EXPECT_EQ(folder.read("CALLS.LOG"), "OLD\r\n");
    EXPECT_EQ(events.lines, (Lines{"ring 1", "call 1", "error 61"}));
}

}  // namespace
}  // namespace zv
