// The ring monitor as the full-screen program runs it with options: what it tells
// the event sink, the on-call program it starts, and --no-pager.
#include <gtest/gtest.h>

#include "activate/ring_fixture.hpp"
#include "activate/ring_monitor.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/recording_sink.hpp"

namespace zv {
namespace {

using Lines = std::vector<std::string>;
using test::RingRig;
using test::WaitingRow;

struct NotifyRig : RingRig {
    test::RecordingSink events;
    test::FakeProcesses processes;
    NotifyOptions options;
    void runWith(const std::string& onCall) {
        OnCallRunner runner(processes, events, onCall, ProgramOutput::Dropped);
        NoProcesses none;
        OnCallRunner noRing(none, events, "", ProgramOutput::Dropped, CallProgram::OnRing);
        Notifier notifier{events, runner, noRing, options};
        ringMonitor(sys, derived, calls, notifier);
    }
};

TEST(RingMonitorNotify, RingsCallsAndThePagerResultAreToldAndTheOnCallProgramStartsBeforeTheCountdown) {
    NotifyRig rig;
    rig.ringAt(0.5);
    rig.ringAt(4);
    double countdownAt = -1;
    rig.watch.escWhen([&](const TextScreen& s, double t) {
        if (countdownAt < 0 && s.rowText(1).starts_with("CALLING PAGER IN ")) {
            countdownAt = t;
            EXPECT_EQ(rig.processes.started.size(), 1u) << "started before the countdown";
        }
        return s.rowText(1).starts_with(WaitingRow) && s.rowText(6).find("Rings") != std::string::npos;
    });
    rig.runWith("/usr/local/bin/page-me");
    EXPECT_GT(countdownAt, 0);
    EXPECT_EQ(rig.events.lines, (Lines{"ring 1", "ring 2", "call 2", "pager CONNECT", "on-call 0"}));
    ASSERT_EQ(rig.events.calls.size(), 1u);
    EXPECT_EQ(rig.events.calls[0].time, rig.calls.slots[1].substr(12, 8)) << "the time of the call's record";
    ASSERT_EQ(rig.processes.started.size(), 1u);
    EXPECT_FALSE(rig.processes.started[0].keepOutput) << "the screen is the terminal: output is thrown away";
    EXPECT_EQ(rig.derived.dialCommand, "ATDT5551234");
}

TEST(RingMonitorNotify, WithoutThePagerTheCallIsListedAndWaitingResumesAtOnce) {
    NotifyRig rig;
    rig.options.pager = false;
    rig.ringAt(0.5);
    rig.ringAt(20);
    bool countdownSeen = false;
    rig.watch.escWhen([&](const TextScreen& s, double) {
        countdownSeen = countdownSeen || s.rowText(1).starts_with("CALLING PAGER");
        return s.rowText(1).starts_with(WaitingRow) && s.rowText(7).find("1 Rings") != std::string::npos;
    });
    rig.runWith("");
    EXPECT_FALSE(countdownSeen);
    EXPECT_EQ(rig.dials(), 0) << "nothing dialled";
    EXPECT_EQ(rig.events.lines, (Lines{"ring 1", "call 1", "ring 1", "call 1"}));
    // Nothing used the modem between the calls: it is not reset (a call that rings
    // as the last one ends would lose its caller ID) nor its channel opened anew.
    EXPECT_EQ(rig.p.serial.opened.size(), 1u);
    EXPECT_EQ(rig.p.serial.sent.find("ATZ0", 1), std::string::npos) << rig.p.serial.sent;
    EXPECT_TRUE(rig.processes.started.empty()) << "no on-call program given";
}

}  // namespace
}  // namespace zv
