#include "activate/ring_monitor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "activate/ring_fixture.hpp"
#include "notify/call_record.hpp"

namespace zv {
namespace {

using test::EscHelp;
using test::RingHelp;
using test::RingRig;
using test::trimmed;
using test::WaitingRow;

bool rowStarts(const TextScreen& s, int row, const std::string& text) { return s.rowText(row).starts_with(text); }

void expectColours(const TextScreen& s, int row, int from, int to, int fg, int bg, const char* what) {
    for (int c = from; c <= to; ++c) {
        EXPECT_EQ(s.cell(row, c).fg, fg) << what << " row " << row << " col " << c;
        EXPECT_EQ(s.cell(row, c).bg, bg) << what << " row " << row << " col " << c;
    }
}

struct RingMonitorTest : ::testing::Test, RingRig {};

// The road of one call: a ring, the count, the call judged finished, the record, the
// countdown, the pager call, and the list with the new call while waiting resumes.
TEST_F(RingMonitorTest, OneRingIsCountedRecordedCountedDownAndPaged) {
    ringAt(0.5);
    const auto waiting = watch.snapshotWhen([](const TextScreen& s) { return rowStarts(s, 1, WaitingRow); });
    const auto counting = watch.snapshotWhen([](const TextScreen& s) { return rowStarts(s, 1, "CALLING PAGER IN "); });
    const auto paging =
        watch.snapshotWhen([](const TextScreen& s) { return rowStarts(s, 1, "CALLING PAGER NUMBER..."); });
    watch.escWhen([](const TextScreen& s, double) {
        return rowStarts(s, 1, WaitingRow) && s.rowText(6).find("Rings") != std::string::npos;
    });
    run();

    // The waiting screen.
    const TextScreen* w = watch.snapshot(waiting);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(trimmed(w->rowText(1)), WaitingRow + " 0");
    EXPECT_EQ(w->rowText(1, 48, 50), " 0 ");
    expectColours(*w, 1, 1, 50, 0, 7, "status row");
    EXPECT_EQ(trimmed(w->rowText(2)), RingHelp);
    EXPECT_EQ(trimmed(w->rowText(3)), EscHelp);
    expectColours(*w, 2, 1, 58, 7, 0, "R help");
    expectColours(*w, 3, 1, 63, 7, 0, "ESC help");
    EXPECT_EQ(trimmed(w->rowText(5)), "   CALLS RECEIVED:");
    EXPECT_EQ(trimmed(w->rowText(6)), "");

    // The count about 3 s after the ring, the countdown a little over 7 s after that.
    const double one = watch.firstSeen(WaitingRow + " 1");
    const double countdown = watch.firstSeen("CALLING PAGER IN ");
    EXPECT_GE(one - 0.5, 2.4);
    EXPECT_LE(one - 0.5, 3.6);
    EXPECT_GT(countdown - one, 7.0);
    EXPECT_LT(countdown - one, 7.5);
    // The record carries the moment the call was judged finished: 12:00:10.
    ASSERT_EQ(calls.callCount, 1);
    EXPECT_EQ(calls.slots[1], "01-15-1990  12:00:10   1 Rings");
    EXPECT_EQ(static_cast<int>(countdown), 10);

    // The countdown: rows 1 to 3 blanked, the count in 0 on 7, the ESC line.
    const TextScreen* c = watch.snapshot(counting);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(trimmed(c->rowText(1)), "CALLING PAGER IN  4  SECONDS");
    expectColours(*c, 1, 1, 29, 0, 7, "countdown row");
    EXPECT_EQ(trimmed(c->rowText(2)), EscHelp);
    expectColours(*c, 2, 1, 63, 7, 0, "countdown ESC line");
    EXPECT_EQ(trimmed(c->rowText(3)), "");
    EXPECT_EQ(trimmed(c->rowText(5)), "   CALLS RECEIVED:");
    EXPECT_EQ(trimmed(c->rowText(6)), "") << "the new record shows after the pager call";
    std::vector<std::string> shown;
    for (const auto& s : watch.seen())
        if (s.row1.starts_with("CALLING PAGER IN ") && (shown.empty() || shown.back() != s.row1))
            shown.push_back(s.row1);
    EXPECT_EQ(shown, (std::vector<std::string>{"CALLING PAGER IN  4  SECONDS", "CALLING PAGER IN  3  SECONDS",
                                               "CALLING PAGER IN  2  SECONDS", "CALLING PAGER IN  1  SECONDS",
                                               "CALLING PAGER IN  0  SECONDS"}));
    EXPECT_NEAR(modemStart - countdown, 5.0, 0.5);

    // The pager call: the command on row 1, the ESC line, the modem's output from row 3.
    const TextScreen* d = watch.snapshot(paging);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trimmed(d->rowText(1)), "CALLING PAGER NUMBER...ATDT5551234");
    expectColours(*d, 1, 1, 34, 0, 7, "pager row");
    EXPECT_EQ(trimmed(d->rowText(2)), EscHelp);
    expectColours(*d, 2, 1, 63, 7, 0, "pager ESC line");
    EXPECT_EQ(d->rowText(3, 1, 1), "0") << "the modem's answer to ATZ0 is echoed from row 3";
    EXPECT_NE(p.serial.sent.find("ATDT5551234\r"), std::string::npos);
    // Opened to wait, by the pager call, and again to wait after it.
    EXPECT_EQ(p.serial.opened, (std::vector<std::string>{"COM1:", "COM1:", "COM1:"}));

    // Back to the list with call 1, waiting afresh; the dial command is the user's again.
    EXPECT_EQ(trimmed(p.screen.rowText(6)), " 1  01-15-1990  12:00:10   1 Rings");
    EXPECT_EQ(trimmed(p.screen.rowText(1)), WaitingRow + " 0");
    EXPECT_EQ(derived.dialCommand, "ATDT5551234");
    EXPECT_TRUE(p.trap.codes.empty());
}

// The tally the status row shows for scripted rings (R presses and ring-indicator
// bursts), and the calls they make.
TEST_F(RingMonitorTest, RingSequences) {
    using Bursts = std::vector<std::pair<double, double>>;
    struct Case {
        const char* name;
        int ringCount;
        std::vector<std::pair<double, std::string>> keys;
        Bursts ringIndicator;
        double stopAfter;
        std::vector<long> counts;
        std::vector<std::string> records;  // their endings
    } cases[] = {
        {"one R, ring count 1", 1, {{0.5, "R"}}, {}, 30, {0, 1, 0}, {" 1 Rings"}},
        {"a small r counts as R", 1, {{0.5, "r"}}, {}, 30, {0, 1, 0}, {" 1 Rings"}},
        {"a 2 s ring-indicator burst counts like R", 1, {}, {{0.5, 2.5}}, 30, {0, 1, 0}, {" 1 Rings"}},
        {"rings 6 s apart make one call", 2, {}, {{0.5, 2.5}, {6.5, 8.5}}, 30, {0, 1, 2, 0}, {" 2 Rings"}},
        {"an R and a burst later add up", 2, {{0.5, "R"}}, {{5.0, 6.0}}, 30, {0, 1, 2, 0}, {" 2 Rings"}},
        {"two rings and silence with ring count 3: no call", 3, {{0.5, "R"}, {4.0, "R"}}, {}, 30, {0, 1, 2, 0}, {}},
        {"a ring over 7 s after the last starts again at 1",
         3,
         {{0.5, "R"}, {3.5, "R"}, {11.6, "R"}},
         {},
         30,
         {0, 1, 2, 1, 0},
         {}},
        // The line is looked at again after the settling wait: while it is still on,
        // it is the same ring.
        {"a burst longer than the settling time counts once", 3, {}, {{0.5, 4.5}}, 30, {0, 1, 0}, {}},
        {"a ring indicator stuck on makes one call, not one ring every 3 s",
         1,
         {},
         {{0.5, 1000}},
         60,
         {0, 1, 0},
         {" 1 Rings"}},
        {"ring count 0 records a call without a ring", 0, {}, {}, 8, {0}, {" 0 Rings"}},
        {"an R typed during the settling wait is thrown away",
         1,
         {{0.5, "R"}, {1.5, "R"}},
         {},
         30,
         {0, 1, 0},
         {" 1 Rings"}},
        {"other keys do nothing", 1, {{0.5, "x"}, {1.0, "\r"}, {1.5, key::extended(key::Ins)}}, {}, 15, {0}, {}},
    };
    for (const Case& c : cases) {
        RingRig f;  // a fresh program for each case
        f.derived.ringCount = static_cast<std::int16_t>(c.ringCount);
        for (const auto& [at, k] : c.keys) f.keyAt(at, k);
        for (auto [from, to] : c.ringIndicator) f.ringIndicator(from, to);
        f.watch.escWhenWaitingAfter(c.stopAfter);
        f.watch.setDeadline(120);
        f.run();
        EXPECT_EQ(f.watch.ringCounts(), c.counts) << c.name;
        ASSERT_EQ(f.calls.callCount, static_cast<long>(c.records.size())) << c.name;
        for (std::size_t i = 0; i < c.records.size(); ++i)
            EXPECT_TRUE(f.calls.slots[i + 1].ends_with(c.records[i])) << c.name << ": " << f.calls.slots[i + 1];
        if (c.records.empty()) {
            EXPECT_EQ(f.dials(), 0) << c.name << ": no pager call";
        }
    }
}

// A pass reads the keyboard more than once, and each read waits a little when no key
// is there; a single R press counts whichever of the reads takes it.
TEST_F(RingMonitorTest, ASingleRPressCountsAtAnyMomentOfAPass) {
    for (int ms = 500; ms < 540; ms += 5) {
        RingRig f;
        f.derived.ringCount = 2;  // no call: the test is about the count alone
        f.ringAt(ms / 1000.0);
        f.watch.escWhenWaitingAfter(5);
        f.run();
        EXPECT_EQ(f.watch.ringCounts(), (std::vector<long>{0, 1})) << "R at " << ms << " ms";
    }
}

TEST_F(RingMonitorTest, RingCountZeroRecordsACallALittleOverSevenSecondsIn) {
    derived.ringCount = 0;
    derived.callWait = 0;
    watch.escWhen([this](const TextScreen& s, double) { return calls.callCount == 1 && rowStarts(s, 1, WaitingRow); });
    run();
    EXPECT_EQ(calls.slots[1], "01-15-1990  12:00:07   0 Rings");
}

TEST_F(RingMonitorTest, RHeldDownKeepsTheCallGoing) {
    derived.callWait = 0;
    watch.hold("R", 0.5, 21);
    watch.escWhen([this](const TextScreen& s, double) { return calls.callCount == 1 && rowStarts(s, 1, WaitingRow); });
    run();

    // One ring about every 3 s while R is held, each adding to the tally.
    const std::vector<long> counts = watch.ringCounts();
    const std::vector<double> times = watch.ringCountTimes();
    ASSERT_GE(counts.size(), 8u);
    for (std::size_t i = 1; i + 1 < counts.size(); ++i) {
        EXPECT_EQ(counts[i], static_cast<long>(i)) << "ring " << i;
        if (i >= 2) {
            EXPECT_NEAR(times[i] - times[i - 1], 3.0, 0.5) << "ring " << i;
        }
    }
    const long rings = counts[counts.size() - 2];
    EXPECT_GE(rings, 6);
    // Nothing is recorded while R is held; the call ends a little over 7 s after the last ring.
    const double pager = modemStart;
    const double lastRing = times[times.size() - 2];
    EXPECT_GT(pager, 21);
    EXPECT_GT(pager - lastRing, 7.0);
    EXPECT_LT(pager - lastRing, 7.5);
    ASSERT_EQ(calls.callCount, 1);
    EXPECT_TRUE(calls.slots[1].ends_with(numberStored(rings) + " Rings")) << calls.slots[1];
}

// A held R repeats, after half a second, about 30 times a second, and the repeats
// typed during each settling wait queue up; when R is let go the rings stop, and the
// call ends a little over 7 s after the last one, instead of the queued repeats
// ringing on for minutes.
TEST_F(RingMonitorTest, RepeatsOfAHeldRQueuedDuringTheSettlingWaitsRingNoMore) {
    struct Case {
        double heldFor;
        std::vector<long> counts;
    } cases[] = {
        {0.3, {0, 1, 0}},
        {4.0, {0, 1, 2, 0}},
        {10.0, {0, 1, 2, 3, 4, 0}},
    };
    for (const Case& c : cases) {
        RingRig f;
        f.derived.callWait = 0;
        f.keyAt(0.5, "R");
        for (double t = 1.0; t < 0.5 + c.heldFor; t += 1.0 / 30) f.keyAt(t, "R");
        f.watch.escWhen(
            [&f](const TextScreen& s, double) { return f.calls.callCount == 1 && rowStarts(s, 1, WaitingRow); });
        f.watch.setDeadline(120);
        f.run();
        EXPECT_EQ(f.watch.ringCounts(), c.counts) << "R held " << c.heldFor << " s";
        const std::vector<double> times = f.watch.ringCountTimes();
        ASSERT_GE(times.size(), 2u);
        const double lastRing = times[times.size() - 2];
        EXPECT_LT(lastRing, 0.5 + c.heldFor + 3.6) << "R held " << c.heldFor << " s";
        EXPECT_GT(f.modemStart - lastRing, 7.0) << "R held " << c.heldFor << " s";
        EXPECT_LT(f.modemStart - lastRing, 7.5) << "R held " << c.heldFor << " s";
        ASSERT_EQ(f.calls.callCount, 1);
        EXPECT_TRUE(f.calls.slots[1].ends_with(numberStored(c.counts[c.counts.size() - 2]) + " Rings"))
            << f.calls.slots[1];
    }
}

TEST_F(RingMonitorTest, UnfinishedRingsAreForgottenALittleOverEightSecondsAfterTheLast) {
    derived.ringCount = 3;
    ringAt(0.5);
    ringAt(4.0);
    watch.escWhenWaitingAfter(40);
    run();
    const double two = watch.firstSeen(WaitingRow + " 2");
    const double zero = watch.firstSeen(WaitingRow + " 0", two);
    EXPECT_GT(zero - two, 8.0);
    EXPECT_LT(zero - two, 8.5);
    EXPECT_EQ(watch.firstSeen("CALLING PAGER"), -1);
    EXPECT_EQ(calls.callCount, 0);
}

TEST_F(RingMonitorTest, CallWaitZeroCallsThePagerAtOnce) {
    derived.callWait = 0;
    ringAt(0.5);
    watch.escWhen([this](const TextScreen& s, double) { return calls.callCount == 1 && rowStarts(s, 1, WaitingRow); });
    run();
    ASSERT_GT(modemStart, 0);
    EXPECT_LT(modemStart - watch.lastSeenBefore(WaitingRow, modemStart), 0.05);
    for (const auto& s : watch.seen())
        if (s.row1.starts_with("CALLING PAGER IN ")) {
            EXPECT_EQ(s.row1, "CALLING PAGER IN  0  SECONDS");
        }
    EXPECT_EQ(calls.slots[1], "01-15-1990  12:00:10   1 Rings");
    EXPECT_NE(p.serial.sent.find("ATDT5551234\r"), std::string::npos);
}

// Whatever the dialer hands back, the list comes back and waiting resumes.
TEST_F(RingMonitorTest, EveryDialResultLeadsBackToTheList) {
    for (const char* answer : {"1\r", "3\r", "4\r", "6\r"}) {
        RingRig f;
        f.modemAnswer = answer;
        f.derived.callWait = 0;
        f.ringAt(0.5);
        if (answer[0] == '6') f.p.keyboard.at(40, "x");  // the key the NO DIALTONE message waits for
        f.watch.escWhen(
            [&f](const TextScreen& s, double) { return f.calls.callCount == 1 && rowStarts(s, 1, WaitingRow); });
        f.watch.setDeadline(120);
        f.run();
        EXPECT_EQ(trimmed(f.p.screen.rowText(6)), " 1  01-15-1990  12:00:10   1 Rings") << answer;
        EXPECT_EQ(f.derived.dialCommand, "ATDT5551234") << answer;
    }
}

// A dial that no result code decides says so in the dialer's output, which the list
// screen then clears: the words come back on row 4 of the waiting screen, as a call
// that could not be logged does, and stay there until the next call is recorded.
TEST_F(RingMonitorTest, TheNinetySecondMessageStaysOnRowFourUntilTheNextCall) {
    const std::string noAnswer = "THE MODEM GAVE NO ANSWER IN 90 SECONDS";
    modemAnswer = "";  // the modem says nothing to the dial
    derived.callWait = 2;
    ringAt(0.5);
    ringAt(150);
    std::string row4Waiting, row4Later, row4InTheCountdown;
    int fgWaiting = -1, bgWaiting = -1;
    watch.snapshotWhen([&](const TextScreen& s) {
        if (calls.callCount == 1 && rowStarts(s, 1, WaitingRow)) {
            if (row4Waiting.empty()) {
                row4Waiting = trimmed(s.rowText(4));
                fgWaiting = s.cell(4, 1).fg;
                bgWaiting = s.cell(4, 1).bg;
            }
            if (watch.now() > 140) row4Later = trimmed(s.rowText(4));
        }
        if (calls.callCount == 2 && rowStarts(s, 1, "CALLING PAGER IN")) row4InTheCountdown = trimmed(s.rowText(4));
        return false;
    });
    watch.escWhen(
        [this](const TextScreen& s, double) { return calls.callCount == 2 && rowStarts(s, 1, "CALLING PAGER IN"); });
    watch.setDeadline(400);
    run();
    EXPECT_EQ(row4Waiting, noAnswer);
    EXPECT_EQ(fgWaiting, 0) << "a status line, as the log's notice";
    EXPECT_EQ(bgWaiting, 7);
    EXPECT_EQ(row4Later, noAnswer) << "still there while waiting goes on";
    EXPECT_EQ(row4InTheCountdown, "") << "the next call is recorded: the notice was the last call's";
}

TEST(RingMonitorEsc, ASinglePressOfEscLeavesWhicheverReadOfThePassTakesIt) {
    // Presses spread over one pass and a little more: some land on the first key read
    // of a pass, some on the reads after it; every one of them leaves.
    for (double at = 0.5; at < 0.56; at += 0.003) {
        RingRig r;
        r.p.keyboard.setIdleLimit(3000);
        r.p.keyboard.at(at, "\x1b");
        EXPECT_NO_THROW(r.run()) << "ESC pressed at " << at;
        EXPECT_LT(r.watch.now(), at + 0.1) << "ESC pressed at " << at;
    }
}

TEST_F(RingMonitorTest, EscDuringTheCountdownLeavesWithoutCallingThePager) {
    derived.callWait = 20;
    ringAt(0.5);
    watch.escWhen([](const TextScreen& s, double) { return rowStarts(s, 1, "CALLING PAGER IN "); });
    run();
    EXPECT_EQ(calls.callCount, 1) << "the call was recorded before the countdown";
    EXPECT_EQ(dials(), 0);
    EXPECT_LT(watch.now(), 12);
}

TEST_F(RingMonitorTest, EscAndActivateAgainShowsTheSameListAndTheNextCallGoesBelow) {
    derived.callWait = 2;
    ringAt(0.5);
    watch.escWhen([this](const TextScreen& s, double) { return calls.callCount == 1 && rowStarts(s, 1, WaitingRow); });
    run();
    std::vector<std::string> list;
    for (int row = 5; row <= 8; ++row) list.push_back(p.screen.rowText(row));
    EXPECT_EQ(trimmed(list[1]), " 1  01-15-1990  12:00:10   1 Rings");

    // ACTIVATE again (the main menu clears the screen in between): the same list.
    p.screen.clear();
    run();  // ESC is still held
    for (int row = 5; row <= 8; ++row) EXPECT_EQ(p.screen.rowText(row), list[row - 5]) << "row " << row;

    // And once more, with a ring: the next call is call 2 in slot 2.
    watch.release();
    const double now = watch.now();
    ringAt(now + 1);
    watch.escWhen([this](const TextScreen& s, double) { return calls.callCount == 2 && rowStarts(s, 1, WaitingRow); });
    run();
    EXPECT_EQ(trimmed(p.screen.rowText(6)), " 1  01-15-1990  12:00:10   1 Rings");
    EXPECT_TRUE(p.screen.rowText(7).starts_with(" 2  01-15-1990  12:00:")) << p.screen.rowText(7);
    EXPECT_EQ(dials(), 2) << "the second call is paged too";
}

TEST_F(RingMonitorTest, AFailingPagerCallGoesToTheErrorTrapAndLeavesTheDialCommand) {
    derived.callWait = 0;
    ringAt(0.5);
    // The pager call's open fails, and the trap answers NO.
    watch.snapshotWhen([this](const TextScreen& s) {
        if (rowStarts(s, 1, WaitingRow + " 1")) p.serial.failOpen = err::DeviceUnavailable;
        return false;
    });
    EXPECT_THROW(run(), BackToMainMenu);
    EXPECT_EQ(p.trap.codes, std::vector<int>{err::DeviceUnavailable});
    EXPECT_EQ(derived.dialCommand, "ATDT5551234");
    EXPECT_EQ(calls.callCount, 1);
}

// The list screen for lists of different lengths, shown on entry (ESC held at once).
TEST_F(RingMonitorTest, ListNumbering) {
    struct Case {
        long calls;
        std::vector<std::pair<int, std::string>> rows;  // row, its text
    } cases[] = {
        {0, {{5, "   CALLS RECEIVED:"}, {6, ""}}},
        {9, {{6, " 1  record of call 1"}, {14, " 9  record of call 9"}, {15, ""}}},
        {15, {{6, " 1  record of call 1"}, {15, " 10 record of call 10"}, {20, " 15 record of call 15"}, {21, ""}}},
        {17, {{6, " 3  record of call 3"}, {13, " 10 record of call 10"}, {20, " 17 record of call 17"}, {21, ""}}},
        {120, {{6, " 106 record of call 106"}, {20, " 120 record of call 120"}, {21, ""}}},
    };
    for (const Case& c : cases) {
        RingRig f;
        for (long n = 1; n <= c.calls; ++n) addCall(f.calls, "record of call " + std::to_string(n));
        f.watch.escWhenWaitingAfter(0);
        f.run();
        for (const auto& [row, text] : c.rows)
            EXPECT_EQ(trimmed(f.p.screen.rowText(row)), text) << c.calls << " calls, row " << row;
        expectColours(f.p.screen, 5, 1, 18, 7, 0, "header");
        EXPECT_EQ(f.calls.slots[0], "") << "slot 0 is never used";
    }
}

TEST_F(RingMonitorTest, CallsSixteenAndSeventeenKeepTheNewestFifteen) {
    for (long n = 1; n <= 15; ++n) addCall(calls, "record of call " + std::to_string(n));
    derived.ringCount = 0;
    derived.callWait = 0;
    watch.escWhen([this](const TextScreen& s, double) { return calls.callCount == 17 && rowStarts(s, 1, WaitingRow); });
    run();
    EXPECT_EQ(trimmed(p.screen.rowText(6)), " 3  record of call 3");
    EXPECT_EQ(trimmed(p.screen.rowText(18)), " 15 record of call 15");
    EXPECT_EQ(trimmed(p.screen.rowText(19)), " 16 01-15-1990  12:00:07   0 Rings");
    EXPECT_TRUE(p.screen.rowText(20).starts_with(" 17 01-15-1990  12:00:")) << p.screen.rowText(20);
    EXPECT_EQ(trimmed(p.screen.rowText(21)), "");
    EXPECT_EQ(calls.slots[1], "record of call 3");
    EXPECT_EQ(calls.slots[15].substr(0, 10), "01-15-1990");
}

TEST_F(RingMonitorTest, UnavailablePortsShowTheirNumberAndTouchNoUart) {
    struct Case {
        int port;
        int missing;  // a port the machine does not have (0: none)
        std::string headline;
    } cases[] = {
        {0, 0, "COM port 0 is not available."},  {5, 0, "COM port 5 is not available."},
        {-1, 0, "COM port-1 is not available."}, {2, 2, "COM port 2 is not available."},
        {4, 4, "COM port 4 is not available."},
    };
    for (const Case& c : cases) {
        RingRig f;
        f.derived.comPort = static_cast<std::int16_t>(c.port);
        if (c.missing) f.p.serial.present[c.missing] = false;
        f.p.keyboard.at(1, "x");
        f.run();
        const TextScreen& s = f.p.screen;
        EXPECT_EQ(trimmed(s.rowText(1)), c.headline);
        expectColours(s, 1, 1, static_cast<int>(c.headline.size()), 0, 7, "headline");
        EXPECT_EQ(s.cell(1, static_cast<int>(c.headline.size()) + 1).bg, 0) << c.port;
        EXPECT_EQ(trimmed(s.rowText(2)), "Select SETTINGS on the main menu and select a valid COM PORT");
        expectColours(s, 2, 1, 60, 7, 0, "advice");
        EXPECT_EQ(trimmed(s.rowText(3)), "");
        EXPECT_EQ(trimmed(s.rowText(4)), "Press any key to return to the menu...");
        EXPECT_TRUE(f.p.keyboard.empty()) << c.port << ": the key is consumed";
        EXPECT_TRUE(f.p.serial.statusReads.empty()) << c.port;
        EXPECT_EQ(f.watch.firstSeen(WaitingRow), -1) << c.port;
    }
}

TEST_F(RingMonitorTest, AtRestTheLineIsSampledOftenAndTheScreenStaysStill) {
    derived.comPort = 2;
    watch.countChangedScreens(0.5);
    watch.escWhenWaitingAfter(10.5);
    run();
    ASSERT_GE(p.serial.statusReads.size(), 20u * 10);
    for (std::uint16_t base : p.serial.statusReads) EXPECT_EQ(base, 0x2F8);
    EXPECT_EQ(watch.changedScreens(), 0);
}

// Waits and windows that span midnight close on time (the clock starts late on 01-15-1990).
TEST_F(RingMonitorTest, WaitsThatCrossMidnight) {
    struct Case {
        const char* name;
        double start;  // seconds since midnight
        int ringCount, callWait;
        std::vector<double> rings;
        std::string record;                    // "" for no call
        double countdownFrom, countdownLasts;  // when given (> 0)
    } cases[] = {
        {"the settling wait", 86390, 1, 2, {8.6}, "01-16-1990  00:00:09   1 Rings", 19.0, 2},
        {"the quiet window", 86380, 1, 2, {12.2}, "01-16-1990  00:00:02   1 Rings", 22.0, 2},
        {"the countdown", 86385, 0, 10, {}, "01-15-1990  23:59:52   0 Rings", 7.0, 10},
        {"the waiting phase begins just before midnight", 86398, 0, 2, {}, "01-16-1990  00:00:05   0 Rings", 7.0, 2},
        {"the waiting phase stamp rounds to midnight", 86399.6, 0, 2, {}, "01-16-1990  00:00:07   0 Rings", 7.4, 2},
        {"the stale limit", 86380, 3, 2, {12.2}, "", 0, 0},
    };
    for (const Case& c : cases) {
        RingRig f;
        f.startAt(c.start);
        f.derived.ringCount = static_cast<std::int16_t>(c.ringCount);
        f.derived.callWait = static_cast<std::int16_t>(c.callWait);
        for (double r : c.rings) f.ringAt(r);
        f.watch.escWhenWaitingAfter(40);
        f.watch.setDeadline(200);
        f.run();
        if (c.record.empty()) {
            EXPECT_EQ(f.calls.callCount, 0) << c.name;
            const double one = f.watch.firstSeen(WaitingRow + " 1");
            const double zero = f.watch.firstSeen(WaitingRow + " 0", one);
            EXPECT_GT(zero - one, 8.0) << c.name;
            EXPECT_LT(zero - one, 8.5) << c.name;
            continue;
        }
        ASSERT_GE(f.calls.callCount, 1) << c.name;
        EXPECT_EQ(f.calls.slots[1], c.record) << c.name;
        const double countdown = f.watch.firstSeen("CALLING PAGER IN ");
        EXPECT_NEAR(countdown, c.countdownFrom, 0.1) << c.name;
        EXPECT_NEAR(f.modemStart - countdown, c.countdownLasts, 0.55) << c.name;
    }
}

}  // namespace
}  // namespace zv
