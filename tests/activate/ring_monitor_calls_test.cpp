// Calls as modems report them: RING result codes and the ring indicator's counter
// counted like the ring indicator, caller ID on the list and in the call's data, the
// modem made ready for calls while waiting, and received calls kept in the call log
// with --log-calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activate/ring_fixture.hpp"
#include "activate/ring_monitor.hpp"
#include "base/blank_text.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/file_size_limit.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/test_program.hpp"
#include "log/date_key.hpp"
#include "notify/call_record.hpp"
#include "notify/received_call_log.hpp"

namespace zv {
namespace {

using Lines = std::vector<std::string>;
using test::trimmed;
using test::WaitingRow;

// The ring monitor with the notifier, in a working folder of its own for the call log.
struct CallsRig {
    test::WorkFolder folder;
    test::RingRig rig;
    test::RecordingSink events;
    test::FakeProcesses processes;
    test::FakeProcesses ringProcesses;
    std::string onRing;  // the on-ring program; none when empty
    NotifyOptions options;

    CallsRig() { rig.derived.logFileName = "CALLS.LOG"; }
    // What the modem sends at this time of the watch.
    void modemAt(double t, const std::string& bytes) { rig.p.serial.reply(bytes, t - rig.watch.now()); }
    // ESC is held once this many calls are listed and waiting has resumed.
    void stopAfterCalls(long n) {
        rig.watch.escWhen([this, n](const TextScreen& s, double) {
            return rig.calls.callCount == n && s.rowText(1).starts_with(WaitingRow);
        });
    }
    void run() {
        rig.watch.setDeadline(300);
        OnCallRunner runner(processes, events, "/usr/local/bin/page-me", ProgramOutput::Dropped);
        OnCallRunner ringRunner(ringProcesses, events, onRing, ProgramOutput::Dropped, CallProgram::OnRing);
        Notifier notifier{events, runner, ringRunner, options};
        ringMonitor(rig.sys, rig.derived, rig.calls, notifier);
    }
};

// What the modem and the line report, against the rings counted and the calls made.
TEST(RingMonitorCalls, RingCodesAndTheRingCounterCountLikeTheRingIndicator) {
    using Bursts = std::vector<std::pair<double, double>>;
    struct Case {
        const char* name;
        int ringCount;
        std::vector<std::pair<double, std::string>> modem;
        Bursts ringIndicator;
        std::vector<double> ringPulses;
        std::vector<long> counts;
        std::vector<std::string> records;  // their endings
    } cases[] = {
        {"a verbose RING, ring count 1", 1, {{0.5, "\r\nRING\r\n"}}, {}, {}, {0, 1, 0}, {" 1 Rings"}},
        {"numeric 2s 6 s apart, ring count 3",
         3,
         {{0.5, "2\r"}, {6.5, "2\r"}, {12.5, "2\r"}},
         {},
         {},
         {0, 1, 2, 3, 0},
         {" 3 Rings"}},
        {"two RINGs and silence with ring count 3: no call",
         3,
         {{0.5, "RING\r\n"}, {6.5, "RING\r\n"}},
         {},
         {},
         {0, 1, 2, 0},
         {}},
        {"distinctive rings are rings",
         2,
         {{0.5, "RING A\r\n"}, {6.5, "RING 1\r\n"}},
         {},
         {},
         {0, 1, 2, 0},
         {" 2 Rings"}},
        {"a RING split over two bursts", 1, {{0.5, "RI"}, {0.6, "NG\r\n"}}, {}, {}, {0, 1, 0}, {" 1 Rings"}},
        {"other modem output is no ring",
         1,
         {{0.5, "OK\r\n"}, {1.0, "RINGING\r\n"}, {1.5, "CONNECT\r\n"}},
         {},
         {},
         {0},
         {}},
        {"RI and RING of the same rings count once",
         3,
         {{0.52, "RING\r\n"}, {6.52, "RING\r\n"}, {12.52, "RING\r\n"}},
         {{0.5, 2.5}, {6.5, 8.5}, {12.5, 14.5}},
         {},
         {0, 1, 2, 3, 0},
         {" 3 Rings"}},
        {"a RING a little before the ring indicator counts once",
         1,
         {{0.5, "RING\r\n"}},
         {{0.6, 2.6}},
         {},
         {0, 1, 0},
         {" 1 Rings"}},
        // A cdc-acm modem's RI pulse that no sample sees: the driver counts both edges.
        {"the ring counter alone, both edges of each ring",
         2,
         {},
         {},
         {0.5, 0.55, 6.5, 6.55},
         {0, 1, 2, 0},
         {" 2 Rings"}},
        {"RI, its counter and RING of one ring count once",
         1,
         {{0.5, "RING\r\n"}},
         {{0.5, 2.5}},
         {0.5, 2.5},
         {0, 1, 0},
         {" 1 Rings"}},
    };
    for (const Case& c : cases) {
        CallsRig f;
        f.rig.derived.ringCount = static_cast<std::int16_t>(c.ringCount);
        f.rig.derived.callWait = 0;
        for (const auto& [at, bytes] : c.modem) f.modemAt(at, bytes);
        for (auto [from, to] : c.ringIndicator) f.rig.ringIndicator(from, to);
        const double origin = f.rig.p.clock.elapsed() + test::PrepareLead;
        for (double t : c.ringPulses) f.rig.p.serial.ringPulses.push_back(origin + t);
        f.rig.watch.escWhenWaitingAfter(40);
        f.run();
        EXPECT_EQ(f.rig.watch.ringCounts(), c.counts) << c.name;
        ASSERT_EQ(f.rig.calls.callCount, static_cast<long>(c.records.size())) << c.name;
        for (std::size_t i = 0; i < c.records.size(); ++i)
            EXPECT_TRUE(f.rig.calls.slots[i + 1].ends_with(c.records[i])) << c.name << ": " << f.rig.calls.slots[i + 1];
    }
}

// Bytes the modem received for making it ready for calls.
const std::string ReadyForCalls = "ATZ0\r\rATV0\r\rATS0=0\r";

TEST(RingMonitorCalls, TheModemIsMadeReadyForCallsOnEntryAndAfterEachPagerCallItsAnswersUnseen) {
    CallsRig f;
    f.rig.ringAt(0.5);
    const auto waiting =
        f.rig.watch.snapshotWhen([](const TextScreen& s) { return s.rowText(1).starts_with(WaitingRow); });
    // ESC once the modem is ready for calls again after the pager call.
    f.rig.watch.escWhen([&f](const TextScreen& s, double) {
        return f.rig.calls.callCount == 1 && s.rowText(1).starts_with(WaitingRow) &&
               f.rig.p.serial.sent.ends_with("ATDT5551234\r" + ReadyForCalls);
    });
    f.run();
    EXPECT_EQ(f.rig.p.serial.sent, ReadyForCalls + "ATZ0\r\rATV0\r\r\r\rATDT5551234\r" + ReadyForCalls);
    const TextScreen* w = f.rig.watch.snapshot(waiting);
    ASSERT_NE(w, nullptr);
    for (int row = 4; row <= TextScreen::Rows; ++row)
        if (row != 5) {
            EXPECT_EQ(trimmed(w->rowText(row)), "") << "row " << row << ": the modem's answers are not shown";
        }
    EXPECT_EQ(trimmed(f.rig.p.screen.rowText(4)), "");
}

// A modem channel that failed while waiting and was run again by the trap may be a
// modem that was reset: it is made ready again.
TEST(RingMonitorCalls, AfterYesInTheErrorTrapWhileWaitingTheModemIsMadeReadyAgain) {
    CallsRig f;
    f.rig.p.trap.answer(true);
    f.rig.watch.snapshotWhen([&f](const TextScreen&) {
        if (f.rig.p.serial.sent == ReadyForCalls && f.rig.p.trap.codes.empty())
            f.rig.p.serial.failReceived = err::DeviceIoError;
        return false;
    });
    f.rig.watch.escWhenWaitingAfter(10);
    f.run();
    EXPECT_EQ(f.rig.p.trap.codes, std::vector<int>{err::DeviceIoError});
    EXPECT_EQ(f.rig.p.serial.sent, ReadyForCalls + ReadyForCalls);
}

// The modem is made ready for calls while the waiting rows show: a modem that
// answers each command at once is ready within a fraction of a second, one that
// says nothing is given the pager call's pauses; either way ESC leaves at once and
// rings count from the start.
TEST(RingMonitorCalls, WhileTheModemIsMadeReadyKeysAreReadAndRingsCount) {
    struct Case {
        const char* name;
        bool modemAnswers;
        std::string key;        // pressed at 0.5 s ("" for none)
        std::string modemAt05;  // what the modem sends at 0.5 s
        double readyBy;         // ATS0=0 sent by then (-1: never, ESC came first)
        std::vector<long> counts;
        double leftBy;  // ESC: the monitor returned by then
    } cases[] = {
        {"a modem that answers: ready within 0.3 s", true, "", "", 0.3, {0}, 99},
        {"a silent modem: ready after the pauses", false, "", "", 6.0, {0}, 99},
        {"ESC during the preparation leaves at once", false, "\x1b", "", -1, {0}, 0.55},
        {"R during the preparation counts", false, "R", "", 6.0, {0, 1}, 99},
        {"a RING during the preparation counts", false, "", "\r\nRING\r\n", 6.0, {0, 1}, 99},
        {"a numeric 2 during the preparation counts", false, "", "2\r", 6.0, {0, 1}, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallsRig f;
        f.rig.derived.ringCount = 2;  // no call: only the counts matter
        if (c.modemAnswers)
            f.rig.p.serial.onLine = [&f](const std::string& line) {
                if (line.rfind("AT", 0) == 0) f.rig.p.serial.reply("0\r", 0.05);
            };
        if (!c.key.empty()) f.rig.keyAt(0.5, c.key);
        if (!c.modemAt05.empty()) f.modemAt(0.5, c.modemAt05);
        double readyAt = -1;
        f.rig.watch.snapshotWhen([&](const TextScreen&) {
            if (readyAt < 0 && f.rig.p.serial.sent.find("ATS0=0") != std::string::npos) readyAt = f.rig.watch.now();
            return false;
        });
        f.rig.watch.escWhenWaitingAfter(c.leftBy < 99 ? 1000 : 8);
        f.run();
        EXPECT_LE(f.rig.watch.firstSeen(WaitingRow), 0.05) << "the waiting rows show at once";
        if (c.readyBy < 0) {
            EXPECT_EQ(readyAt, -1);
        } else {
            EXPECT_GT(readyAt, 0);
            EXPECT_LE(readyAt, c.readyBy);
        }
        EXPECT_EQ(f.rig.watch.ringCounts(), c.counts);
        if (c.leftBy < 99) {
            EXPECT_LE(f.rig.watch.now(), c.leftBy);
        }
    }
}

// A sink that notes when each event came (seconds of the rig's watch).
struct TimedSink final : test::RecordingSink {
    explicit TimedSink(test::RingWatch& watch) : watch_(watch) {}
    void tell(const Event& event) override {
        RecordingSink::tell(event);
        if (std::holds_alternative<RingEvent>(event) || std::holds_alternative<CallerEvent>(event) ||
            std::holds_alternative<CallEvent>(event))
            at.push_back(watch_.now());
    }
    std::vector<double> at;  // of the ring, caller and call events, in order

private:
    test::RingWatch& watch_;
};

// A ring is told as it is heard, with the tally it makes; the caller as soon as its
// fields are all there, while it still rings; the call with its first ring's time
// beside the time it was judged over, a little over 7 s after the last ring the
// modem reported (no settling for a report).
TEST(RingMonitorCalls, RingsAndTheCallerAreToldAsTheyAreHeardAndTheCallWithBothItsTimes) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::string>> modem;
        Lines events;
        std::vector<double> at;
    } cases[] = {
        {"formatted caller ID, told once its name has come",
         {{1.2, "RING\r\n"},
          {2.0, "\r\nDATE = 0115\r\nTIME = 1200\r\nNMBR = 5551234\r\n"},
          {2.3, "NAME = JOHN DOE\r\n"},
          {7.2, "RING\r\n"}},
         {"ring 1", "caller 5551234 JOHN DOE", "ring 2", "call 2"},
         {1.2, 2.3, 7.2, 14.01}},
        {"formatted caller ID without a name, told once the modem is quiet",
         {{1.2, "RING\r\n"}, {2.0, "\r\nDATE = 0115\r\nTIME = 1200\r\nNMBR = 5551234\r\n"}, {7.2, "RING\r\n"}},
         {"ring 1", "caller 5551234 ", "ring 2", "call 2"},
         {1.2, 2.5, 7.2, 14.01}},
        {"caller ID told by the next ring when the modem is never quiet long enough",
         {{1.2, "RING\r\n"},
          {2.0, "NMBR = 5551234\r\n"},
          {2.4, "X\r\n"},
          {2.8, "X\r\n"},
          {3.2, "X\r\n"},
          {3.6, "X\r\n"},
          {4.0, "X\r\n"},
          {4.4, "X\r\n"},
          {4.6, "RING\r\n"}},
         {"ring 1", "caller 5551234 ", "ring 2", "call 2"},
         {1.2, 4.6, 4.6, 12.01}},
        {"an MDMF packet, told as it has come",
         {{1.2, "RING\r\n"}, {2.0, "\r\n80090207353535313233349B\r\n"}, {7.2, "RING\r\n"}},
         {"ring 1", "caller 5551234 ", "ring 2", "call 2"},
         {1.2, 2.0, 7.2, 14.01}},
        {"no caller ID, no caller event",
         {{1.2, "RING\r\n"}, {7.2, "RING\r\n"}},
         {"ring 1", "ring 2", "call 2"},
         {1.2, 7.2, 14.01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallsRig f;
        TimedSink timed(f.rig.watch);
        f.rig.derived.ringCount = 2;
        f.rig.derived.callWait = 0;
        for (const auto& [at, bytes] : c.modem) f.modemAt(at, bytes);
        f.rig.watch.setDeadline(60);
        f.rig.watch.escWhen([&f](const TextScreen& s, double) {
            return f.rig.calls.callCount == 1 && s.rowText(1).starts_with(WaitingRow);
        });
        OnCallRunner runner(f.processes, timed, "", ProgramOutput::Dropped);
        NoProcesses none;
        OnCallRunner noRing(none, timed, "", ProgramOutput::Dropped, CallProgram::OnRing);
        Notifier notifier{timed, runner, noRing, f.options};
        ringMonitor(f.rig.sys, f.rig.derived, f.rig.calls, notifier);
        Lines got;
        for (const std::string& l : timed.lines)
            if (!l.starts_with("pager")) got.push_back(l);
        EXPECT_EQ(got, c.events);
        ASSERT_EQ(timed.at.size(), c.at.size());
        for (std::size_t i = 0; i < c.at.size(); ++i) EXPECT_NEAR(timed.at[i], c.at[i], 0.05) << got[i];
        ASSERT_EQ(timed.calls.size(), 1u);
        EXPECT_EQ(timed.calls[0].firstRingTime, "12:00:01");
        EXPECT_EQ(timed.calls[0].time, timeText(roundedToSecond(test::FakeClock(12 * 3600.0 + c.at.back()).now())));
        EXPECT_EQ(timed.calls[0].firstRingDate, "01-15-1990");
    }
}

// The line and the modem are read through the program's error trap, which brings the
// terminal up to date before each read, as before every other serial operation.
TEST(RingMonitorCalls, WhileWaitingTheLineIsReadThroughTheProgramsTrap) {
    CallsRig f;
    int whileWaiting = 0;
    f.rig.p.trap.beforeEach = [&] {
        if (f.rig.p.screen.rowText(1).starts_with(WaitingRow)) ++whileWaiting;
    };
    f.rig.watch.escWhenWaitingAfter(10);
    f.run();
    EXPECT_GT(whileWaiting, 0);
}

TEST(RingMonitorCalls, TheCallerIsListedCutAtColumn80AndToldWithTheCall) {
    CallsRig f;
    f.rig.derived.ringCount = 2;
    f.modemAt(0.5, "RING\r\n");
    f.modemAt(2.0,
              "\r\nDATE = 0115\r\nTIME = 1200\r\nNMBR = 1234567890123456789012\r\n"
              "NAME = JOHN\x1b[2J\x07QUINCY ADAMSON THE THIRD OF\r\n\r\n");
    f.modemAt(6.5, "RING\r\n");
    f.rig.ringAt(80);  // a second call, with no caller ID
    f.rig.ringAt(84);
    f.stopAfterCalls(2);
    f.run();
    const std::string number = "1234567890123456789012";
    // Printable only, 30 characters; its 20th, in column 80 of the list, is no blank.
    const std::string name = "JOHN[2JQUINCY ADAMSON THE THIR";
    EXPECT_EQ(f.rig.calls.slots[1].substr(30), "  " + number + "  " + name);
    const std::string row6 = f.rig.p.screen.rowText(6);
    EXPECT_EQ(row6, " 1  " + f.rig.calls.slots[1].substr(0, 30) + "  " + number + "  " + name.substr(0, 20));
    for (char c : row6) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "no control byte on the list";
    EXPECT_TRUE(f.rig.p.screen.rowText(7).starts_with(" 2  01-15-1990  12:01:"))
        << "the next record on the next row: " << f.rig.p.screen.rowText(7);
    EXPECT_TRUE(trimmed(f.rig.p.screen.rowText(7)).ends_with("2 Rings")) << "no caller, nothing after the record";

    ASSERT_EQ(f.events.calls.size(), 2u);
    EXPECT_EQ(f.events.calls[0].number, number);
    EXPECT_EQ(f.events.calls[0].name, name);
    EXPECT_EQ(f.events.calls[1].number, "") << "the caller belongs to its own call only";
    ASSERT_GE(f.processes.started.size(), 1u);
    const auto& env = f.processes.started[0].environment;
    EXPECT_NE(std::find(env.begin(), env.end(), "ZADOVAZI_NUMBER=" + number), env.end());
    EXPECT_NE(std::find(env.begin(), env.end(), "ZADOVAZI_NAME=" + name), env.end());
}

TEST(RingMonitorCalls, CallerIdOfRingsThatNeverMadeACallIsForgotten) {
    CallsRig f;
    f.rig.derived.ringCount = 2;
    f.modemAt(0.5, "RING\r\n");
    f.modemAt(2.0, "NMBR = 5550000\r\nNAME = STALE\r\n");
    f.rig.ringAt(20);
    f.rig.ringAt(24);
    f.stopAfterCalls(1);
    f.run();
    ASSERT_EQ(f.events.calls.size(), 1u);
    EXPECT_EQ(f.events.calls[0].number, "");
    EXPECT_TRUE(f.rig.calls.slots[1].ends_with("2 Rings")) << f.rig.calls.slots[1];
}

// The received call's line, read back by the call log's own date key.
TEST(RingMonitorCalls, WithLogCallsEachCallIsAppendedInTheDialersColumns) {
    CallsRig f;
    f.options.logCalls = true;
    f.folder.write("CALLS.LOG",
                   "MOM                           5551234               01-14-90  10:00:00  01:02\r\n\x1a");
    f.rig.derived.ringCount = 3;
    f.modemAt(1.2, "RING\r\n");
    f.modemAt(3.0, "NMBR=5551234\r\nNAME=O\r\n");
    f.modemAt(7.2, "RING\r\n");
    f.modemAt(13.2, "RING\r\n");
    for (double t : {80.0, 84.0, 88.0}) f.rig.ringAt(t);  // a call without caller ID
    f.stopAfterCalls(2);
    f.run();
    const std::string log = f.folder.read("CALLS.LOG");
    const std::string first = "MOM                           5551234               01-14-90  10:00:00  01:02\r\n";
    ASSERT_TRUE(log.starts_with(first)) << log;
    std::vector<std::string> lines;
    for (std::size_t at = first.size(), end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(log.substr(at, end - at));
    ASSERT_EQ(lines.size(), 2u) << log;
    EXPECT_EQ(log.find('\x1a'), log.size() - 1) << "the lines go before the Ctrl-Z, which stays at the end";
    const std::string& a = lines[0];
    EXPECT_EQ(a.substr(0, 30), fitToWidth("OUT OF AREA", 30));
    EXPECT_EQ(a.substr(30, 22), fitToWidth("5551234", 22));
    EXPECT_EQ(dateKey(a), cutoffKey("01-15-90"));
    EXPECT_EQ(a.substr(52, 8), "01-15-90");
    EXPECT_EQ(a.substr(60, 2), "  ");
    EXPECT_EQ(a.substr(62, 8), "12:00:01") << "the time of the first ring";
    EXPECT_EQ(a.substr(70), "  3 RINGS");
    const std::string& b = lines[1];
    EXPECT_EQ(b.substr(0, 52), fitToWidth("INCOMING CALL", 52)) << "no name, a blank number";
    EXPECT_EQ(b.substr(52, 8), "01-15-90");
    EXPECT_EQ(b.substr(70), "  3 RINGS");
    EXPECT_EQ(f.rig.dials(), 2);
}

TEST(RingMonitorCalls, WithoutLogCallsTheLogIsLeftAsItWas) {
    for (const bool present : {true, false}) {
        CallsRig f;
        const std::string text =
            "MOM                           5551234               01-14-90  10:00:00  01:02\r\n\x1a";
        if (present) f.folder.write("CALLS.LOG", text);
        f.rig.ringAt(0.5);
        f.stopAfterCalls(1);
        f.run();
        EXPECT_EQ(f.rig.calls.callCount, 1);
        EXPECT_EQ(std::filesystem::exists(f.folder.path() / "CALLS.LOG"), present);
        if (present) {
            EXPECT_EQ(f.folder.read("CALLS.LOG"), text);
        }
    }
}

// A full disk stops nothing: the call is listed and paged, the failure is shown on
// row 4 and told, and the next call that is logged clears it.
TEST(RingMonitorCalls, AFullDiskDuringTheAppendIsShownAndThePagerIsStillCalled) {
    CallsRig f;
    f.options.logCalls = true;
    const std::string text = "MOM                           5551234               01-14-90  10:00:00  01:02\r\n";
    f.folder.write("CALLS.LOG", text);
    test::FileSizeLimit disk(text.size());
    f.rig.ringAt(0.5);
    f.rig.ringAt(40);
    std::string shown;
    f.rig.watch.escWhen([&](const TextScreen& s, double t) {
        if (f.rig.calls.callCount == 1 && s.rowText(1).starts_with(WaitingRow)) {
            if (shown.empty()) shown = trimmed(s.rowText(4));
            disk.lift();
        }
        return t > 60 && f.rig.calls.callCount == 2 && s.rowText(1).starts_with(WaitingRow);
    });
    f.run();
    EXPECT_EQ(shown, "CALL NOT LOGGED: THE DISK IS FULL");
    EXPECT_EQ(f.rig.p.trap.codes, std::vector<int>{}) << "no error screen";
    EXPECT_EQ(f.rig.dials(), 2) << "both calls paged";
    EXPECT_EQ(f.rig.calls.callCount, 2);
    EXPECT_EQ(trimmed(f.rig.p.screen.rowText(4)), "") << "cleared once a call is logged";
    const std::string log = f.folder.read("CALLS.LOG");
    ASSERT_TRUE(log.starts_with(text)) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "the second call only, whole: " << log;
    // Closing every file (the error trap's NO, the end of the watch mode) writes
    // nothing more: the failed line is not written later, behind the calls since.
    f.rig.p.files.closeAll();
    EXPECT_EQ(f.folder.read("CALLS.LOG"), log);
    const Lines want{"ring 1", "error 61", "call 1", "pager CONNECT", "ring 1", "recovered", "call 1", "pager CONNECT"};
    Lines got;
    for (const std::string& l : f.events.lines)
        if (!l.starts_with("on-call")) got.push_back(l);
    EXPECT_EQ(got, want);
}

// Row 4 says in words why a call was not logged, and what to set when the settings
// name no log; every other failure by its message.
TEST(RingMonitorCalls, ACallThatCannotBeLoggedSaysWhyOnRowFourInWords) {
    struct Case {
        std::string logName;
        int code;
        std::string row;
    } cases[] = {
        {"", err::BadFileName, "CALL NOT LOGGED: SET LOG FILE NAME IN SETTINGS"},
        {"   ", err::BadFileName, "CALL NOT LOGGED: SET LOG FILE NAME IN SETTINGS"},
        {"CALLS.LOG", err::DiskFull, "CALL NOT LOGGED: THE DISK IS FULL"},
        {"C:\\LOGS\\CALLS.LOG", err::PathNotFound, "CALL NOT LOGGED: PATH NOT FOUND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logName);
        EXPECT_EQ(callNotLoggedText(c.logName, PlatformError(c.code, "x")), c.row);
    }

    // As ACTIVATE shows it, with --log-calls and LOG FILE NAME left empty.
    CallsRig f;
    f.options.logCalls = true;
    f.rig.derived.logFileName = "";
    f.rig.ringAt(0.5);
    std::string shown;
    f.rig.watch.escWhen([&](const TextScreen& s, double) {
        if (f.rig.calls.callCount == 1 && s.rowText(1).starts_with(WaitingRow)) {
            shown = trimmed(s.rowText(4));
            return true;
        }
        return false;
    });
    f.run();
    EXPECT_EQ(shown, "CALL NOT LOGGED: SET LOG FILE NAME IN SETTINGS");
    EXPECT_EQ(f.rig.dials(), 1) << "the call is paged all the same";
}

// A stranger rings three times and hangs up on the answering machine; Mom rings 5 s
// later (ring count 2, caller ID after each call's first ring). Her caller ID shows
// that her first ring began a call of her own: the stranger's call is listed and
// told at once, hers after it, each with its own caller, rings, on-ring program and
// call number. The pager waits while Mom's call rings (dialling would answer it) and
// is called once, after hers; when her call makes no call, the stranger's pager call
// comes once her ring is forgotten.
TEST(RingMonitorCalls, BackToBackCallsAreListedEachWithItsCallerAndThePagerWaitsForTheQuietLine) {
    struct Case {
        const char* name;
        std::vector<double> momsRings;
        std::vector<std::string> records;  // their endings
        std::vector<std::string> events;
        double dialAt;  // the pager call's first command: the call wait from the stamp of the quiet line
    } cases[] = {
        {"both make a call",
         {18.2, 24.2, 30.2},
         {"3 Rings  5559999  STRANGER", "3 Rings  5551234  MOM"},
         {"ring 1", "caller 5559999 STRANGER", "ring 2", "ring 3", "ring 4", "ring 1", "call 3", "caller 5551234 MOM",
          "ring 2", "ring 3", "call 3", "pager CONNECT"},
         37 + 5},
        {"her one ring makes none",
         {18.2},
         {"3 Rings  5559999  STRANGER"},
         {"ring 1", "caller 5559999 STRANGER", "ring 2", "ring 3", "ring 4", "ring 1", "call 3", "caller 5551234 MOM",
          "pager CONNECT"},
         26 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallsRig f;
        f.onRing = "/usr/local/bin/push";
        f.rig.derived.ringCount = 2;
        for (double t : {1.2, 7.2, 13.2}) f.modemAt(t, "RING\r\n");
        f.modemAt(2.0, "\r\nNMBR = 5559999\r\nNAME = STRANGER\r\n");
        for (double t : c.momsRings) f.modemAt(t, "RING\r\n");
        f.modemAt(c.momsRings.front() + 0.8, "\r\nNMBR = 5551234\r\nNAME = MOM\r\n");
        f.rig.watch.escWhen(
            [&f](const TextScreen& s, double) { return f.rig.dials() == 1 && s.rowText(1).starts_with(WaitingRow); });
        f.run();
        ASSERT_EQ(f.rig.calls.callCount, static_cast<long>(c.records.size()));
        for (std::size_t i = 0; i < c.records.size(); ++i)
            EXPECT_TRUE(f.rig.calls.slots[i + 1].ends_with(c.records[i])) << f.rig.calls.slots[i + 1];
        Lines told;
        for (const std::string& l : f.events.lines)
            if (!l.starts_with("on-")) told.push_back(l);
        EXPECT_EQ(told, c.events);
        EXPECT_EQ(f.rig.dials(), 1);
        EXPECT_NEAR(f.rig.modemStart, c.dialAt, 0.05) << "the pager is called once the line is quiet";
        ASSERT_EQ(f.ringProcesses.started.size(), 2u) << "once for each call";
        const auto has = [](const ProcessLaunch& launch, const std::string& entry) {
            return std::find(launch.environment.begin(), launch.environment.end(), entry) != launch.environment.end();
        };
        EXPECT_TRUE(has(f.ringProcesses.started[0], "ZADOVAZI_NUMBER=5559999"));
        EXPECT_TRUE(has(f.ringProcesses.started[0], "ZADOVAZI_CALL_NUMBER=1"));
        EXPECT_TRUE(has(f.ringProcesses.started[1], "ZADOVAZI_NUMBER=5551234"));
        EXPECT_TRUE(has(f.ringProcesses.started[1], "ZADOVAZI_CALL_NUMBER=2")) << "never the stranger's number";
        EXPECT_TRUE(has(f.ringProcesses.started[1], "ZADOVAZI_RINGS=1"));
    }
}

}  // namespace
}  // namespace zv
