// Stories of ACTIVATE on the fake modem (the simulator's Hayes modem on the fake
// clock): a ring counted, the call listed, the pager called and the modem made ready
// again, as a user sees it and as the modem receives it; incoming calls with caller
// ID; every way a pager call can end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_processes.hpp"
#include "fakes/fake_trap.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/story.hpp"
#include "notify/ring_monitor.hpp"
#include "settings/derived_settings.hpp"

namespace zv {
namespace {

using namespace zv::test;
using Lines = std::vector<std::string>;

const std::string Waiting = "WAITING FOR INCOMING CALL...CURRENT RING COUNT:";
Cue waiting(long count) { return rowIs(1, Waiting + " " + std::to_string(count)); }
const std::string Esc = "\x1b";

// ACTIVATE with the settings' first entries, the notifier's events recorded and no
// failure expected (one would end the story: the trap answers NO).
struct ActivateStory {
    StoryWorld w;
    FakeTrap trap;
    Services sys = w.with(trap);
    RecordingSink events;
    FakeProcesses processes;      // the on-call programs started
    FakeProcesses ringProcesses;  // the on-ring programs started
    NotifyOptions options;
    DerivedSettings derived;
    CallList calls;

    ActivateStory(const std::vector<std::string>& entries, const std::string& dialing, double delay = 5,
                  double cadence = 6)
        : w(dialing, delay, cadence) {
        SettingsValues values{};
        for (std::size_t i = 0; i < entries.size(); ++i) values[i + 1] = entries[i];
        derived = deriveSettings(values);
    }
    // Runs ACTIVATE until the user leaves it; a failure or a story that gets stuck is told.
    ::testing::AssertionResult run() {
        OnCallRunner runner(processes, events, options.onCall, false);
        OnCallRunner ringRunner(ringProcesses, events, options.onRing, false, CallProgram::OnRing);
        Notifier notifier{events, runner, ringRunner, options};
        try {
            ringMonitor(sys, derived, calls, notifier);
        } catch (const BackToMainMenu&) {
            return ::testing::AssertionFailure() << "a failure went to the trap, code " << trap.codes.at(0);
        } catch (const StoryStuck& stuck) {
            return ::testing::AssertionFailure() << stuck.what();
        }
        if (!w.user.done()) return ::testing::AssertionFailure() << "left while waiting for " << w.user.waitingFor();
        return ::testing::AssertionSuccess();
    }
    // The rows 1 the user saw that began with the text, each change once.
    Lines rowsSeen(const std::string& start) const {
        Lines rows;
        for (const auto& s : w.user.seen())
            if (s.row1.starts_with(start) && (rows.empty() || rows.back() != s.row1)) rows.push_back(s.row1);
        return rows;
    }
};

// What the modem receives while it is made ready for calls with ATV0.
const std::string ReadyForCalls = "ATZ0\r\rATV0\r\rATS0=0\r";

// R rings once: counted, listed, the pager called; the modem, which answers CONNECT,
// is hung up and made ready again, and the next ring counts.
TEST(ActivateStory, ARingIsCountedListedAndPagedAndTheModemIsReadyForTheNextCall) {
    ActivateStory a({"1", "ATV0", "1", "2", "T", "5551234", "CALLS.LOG"}, "connect", 4);
    StoryKeyboard& user = a.w.user;
    std::string listAfterThePagerCall;
    user.on(waiting(0)).press("r");
    user.on(rowShows(1, "CALLING PAGER NUMBER...ATDT5551234"));
    user.on(waiting(0)).then([&] { listAfterThePagerCall = screenText(a.w.screen); }).press("R");
    user.on(waiting(1)).press(Esc);
    ASSERT_TRUE(a.run()) << screenText(a.w.screen);

    // What the user saw: the count, the countdown from the call wait, the pager call,
    // the list with the call, waiting again.
    EXPECT_EQ(a.rowsSeen(Waiting), (Lines{Waiting + " 0", Waiting + " 1", Waiting + " 0", Waiting + " 1"}));
    const Lines countdown = a.rowsSeen("CALLING PAGER IN");
    ASSERT_FALSE(countdown.empty());
    EXPECT_TRUE(countdown[0] == "CALLING PAGER IN  2  SECONDS" || countdown[0] == "CALLING PAGER IN  1  SECONDS")
        << "from the call wait, or one less: " << countdown[0];
    EXPECT_NE(listAfterThePagerCall.find("   CALLS RECEIVED:\n 1  01-15-1990  12:00:"), std::string::npos)
        << listAfterThePagerCall;
    EXPECT_NE(listAfterThePagerCall.find("   1 Rings\n"), std::string::npos) << listAfterThePagerCall;
    EXPECT_EQ(a.events.lines, (Lines{"ring 1", "call 1", "pager CONNECT", "ring 1"}));

    // What the modem received: made ready for calls (the reset, the initialization
    // string, S0=0), the pager call (reset, initialization, an empty line, the dial),
    // made ready again.
    const FakeModem& modem = a.w.modem;
    EXPECT_EQ(modem.heard, ReadyForCalls + "ATZ0\r\rATV0\r\r\r\rATDT5551234\r" + ReadyForCalls);
    // The modem's CONNECT came 4 s after the dial; DTR dropped after it, before the
    // modem was made ready again.
    const double dialled = modem.firstNote("ATDT5551234");
    const double hungUp = modem.firstNote("DTR dropped", dialled);
    ASSERT_GT(dialled, 0);
    EXPECT_GE(hungUp, dialled + 4);
    EXPECT_LT(hungUp, modem.firstNote("ATS0=0", dialled));
    EXPECT_EQ(a.derived.dialCommand, "ATDT5551234") << "the dial command is the user's again";
}

// Calls the modem reports itself, RING after RING with the caller ID after the
// first: counted as they ring, listed with the caller, the pager called each time.
TEST(ActivateStory, IncomingCallsWithCallerIdAreCountedAsTheyRingAndListedWithTheCaller) {
    // Caller ID on, ring count 2, call wait 1; rings 3.6 s apart.
    ActivateStory a({"1", "ATE0V0+VCID=1", "2", "1", "T", "5551234", "CALLS.LOG"}, "connect", 1, 3.6);
    StoryKeyboard& user = a.w.user;
    user.on(waiting(0)).then([&] { a.w.modem.call(1, 3, "5551234", "JOHN DOE"); });
    user.on(rowShows(1, "CALLING PAGER NUMBER"));
    user.on(waiting(0)).then([&] { a.w.modem.call(1, 2); });
    user.on(rowShows(1, "CALLING PAGER NUMBER"));
    user.on(waiting(0)).press(Esc);
    ASSERT_TRUE(a.run()) << screenText(a.w.screen);

    EXPECT_EQ(a.rowsSeen(Waiting), (Lines{Waiting + " 0", Waiting + " 1", Waiting + " 2", Waiting + " 3",
                                          Waiting + " 0", Waiting + " 1", Waiting + " 2", Waiting + " 0"}));
    EXPECT_EQ(a.events.lines, (Lines{"ring 1", "caller 5551234 JOHN DOE", "ring 2", "ring 3", "call 3", "pager CONNECT",
                                     "ring 1", "ring 2", "call 2", "pager CONNECT"}));
    ASSERT_EQ(a.events.calls.size(), 2u);
    EXPECT_EQ(a.events.calls[0].number, "5551234");
    EXPECT_EQ(a.events.calls[0].name, "JOHN DOE");
    EXPECT_EQ(a.events.calls[1].number, "") << "the second call's line gave no caller ID";
    const std::string row6 = rowUtf8(a.w.screen, 6), row7 = rowUtf8(a.w.screen, 7);
    EXPECT_TRUE(row6.starts_with(" 1  01-15-1990  12:00:")) << row6;
    EXPECT_TRUE(row6.ends_with("   3 Rings  5551234  JOHN DOE")) << row6;
    EXPECT_TRUE(row7.ends_with("   2 Rings")) << row7;
    // Made ready for calls before each call, the caller ID switched on each time.
    const std::string& heard = a.w.modem.heard;
    std::size_t from = 0, dials = 0;
    for (std::size_t dial; (dial = heard.find("ATDT5551234", from)) != std::string::npos; from = dial + 1, ++dials)
        EXPECT_NE(heard.substr(from, dial - from).find("ATE0V0+VCID=1\r\rATS0=0\r"), std::string::npos)
            << "before dial " << dials + 1 << ": " << testing::PrintToString(heard);
    EXPECT_EQ(dials, 2u);
}

// However the pager call ends, the list comes back and waiting resumes: a busy
// number is dialled again after the redial wait, NO DIALTONE waits for a key, a
// modem that never answers is given up after 90 seconds.
TEST(ActivateStory, EveryWayAPagerCallEndsLeadsBackToWaiting) {
    struct Case {
        const char* what;
        std::string dialing;
        std::string result;
        int dials;
        bool anyKey = false;
    } cases[] = {
        {"connect", "connect@2", "CONNECT", 1},
        {"busy, then connect", "busy@1,connect@2", "CONNECT", 2},
        {"no carrier", "nocarrier@2", "NO CARRIER", 1},
        {"no dialtone", "nodialtone@1", "NO DIALTONE", 1, true},
        {"a modem that never answers the dial", "silent", "NO CARRIER", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActivateStory a({"1", "ATE0V0", "1", "0", "T", "5551234", "CALLS.LOG"}, c.dialing);
        StoryKeyboard& user = a.w.user;
        user.on(waiting(0)).press("r");
        user.on(rowShows(1, "CALLING PAGER NUMBER"));
        if (c.anyKey) user.on(shows("NO DIALTONE")).after(2).press(" ");
        user.on(waiting(0)).press("r");
        user.on(waiting(1)).press(Esc);
        ASSERT_TRUE(a.run()) << screenText(a.w.screen);
        EXPECT_EQ(a.events.lines, (Lines{"ring 1", "call 1", "pager " + c.result, "ring 1"}));
        std::size_t dials = 0;
        for (const auto& n : a.w.modem.notes) dials += n.what.starts_with("ATDT5551234");
        EXPECT_EQ(dials, static_cast<std::size_t>(c.dials));
        EXPECT_EQ(rowUtf8(a.w.screen, 6).substr(0, 4), " 1  ");
    }
}

}  // namespace
}  // namespace zv
