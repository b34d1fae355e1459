// Stories of ACTIVATE on the fake modem (the simulator's Hayes modem on the fake
// clock): a ring counted, the call listed, the pager called and the modem made ready
// again, as a user sees it and as the modem receives it; incoming calls with caller
// ID; every way a pager call can end; callers the DIALER list knows, shown while
// they ring and listed by their names, and the on-ring program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "activate/ring_monitor.hpp"
#include "fakes/activate_story.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/fake_trap.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/story.hpp"
#include "phonelist/dialer_list.hpp"
#include "settings/derived_settings.hpp"

namespace zv {
namespace {

using namespace zv::test;
using Lines = std::vector<std::string>;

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

// The DIALER list's file: one line an entry, as the DIALER writes it.
std::string dialerFile(const std::vector<DialerEntry>& entries) {
    std::string text;
    for (const DialerEntry& e : entries) text += dialerLine(e) + "\r\n";
    return text;
}

struct Colour {
    int fg = 0, bg = 0;
};

bool hasEntry(const std::vector<std::string>& environment, const std::string& entry) {
    return std::find(environment.begin(), environment.end(), entry) != environment.end();
}

// A caller in the list rings in its long-distance form: row 4 names it by the list's
// name as soon as the caller ID has come, while it still rings, and the on-ring
// program is told then; once the call is recorded the row is blank again, and the
// call is listed, logged and handed on under that name.
TEST(ActivateStory, AListedCallerShowsOnRow4WhileItRingsAndIsListedByItsNameAfter) {
    // Caller ID on, ring count 3, call wait 1, the list named with blanks around it.
    ActivateStory a({"1", "ATE0V0+VCID=1", "3", "1", "T", "5551234", "CALLS.LOG", " PHONE.DIR "}, "connect", 1, 3.6);
    a.w.folder.write("PHONE.DIR", dialerFile({{"Dentist", "555-9999", ""}, {"Mom", "555-1234", ""}}));
    a.options.logCalls = true;
    a.options.onCall = "/usr/local/bin/page-me";
    a.options.onRing = "/usr/local/bin/push";
    StoryKeyboard& user = a.w.user;
    std::string row4WhileRinging, row1ThenRinging, row4InTheCountdown;
    Colour row4Colour{};
    Lines eventsThen;
    std::size_t onRingsThen = 0;
    user.on(waiting(0)).then([&] { a.w.modem.call(1, 3, "17085551234", "WIRELESS CALLER"); });
    user.on(rowShows(4, "CALLER:")).then([&] {
        row4WhileRinging = rowUtf8(a.w.screen, 4);
        row4Colour = {a.w.screen.cell(4, 1).fg, a.w.screen.cell(4, 1).bg};
        row1ThenRinging = rowUtf8(a.w.screen, 1);
        eventsThen = a.events.lines;
        onRingsThen = a.ringProcesses.started.size();
    });
    user.on(rowShows(1, "CALLING PAGER IN")).then([&] { row4InTheCountdown = rowUtf8(a.w.screen, 4); });
    user.on(rowShows(1, "CALLING PAGER NUMBER"));
    user.on(waiting(0)).press(Esc);
    ASSERT_TRUE(a.run()) << screenText(a.w.screen);

    EXPECT_EQ(row4WhileRinging, "CALLER: MOM  17085551234");
    EXPECT_EQ(row4Colour.fg, 7) << "drawn as the list's rows are";
    EXPECT_EQ(row4Colour.bg, 0);
    EXPECT_EQ(row1ThenRinging, Waiting + " 1") << "the modem's RING is counted as it comes, before the caller ID";
    EXPECT_EQ(eventsThen, (Lines{"ring 1", "caller 17085551234 WIRELESS CALLER = Mom"}));
    EXPECT_EQ(onRingsThen, 1u) << "the on-ring program starts as the caller is known";
    EXPECT_EQ(row4InTheCountdown, "") << "the call is recorded: the row is blank again";

    const std::string row6 = rowUtf8(a.w.screen, 6);
    EXPECT_TRUE(row6.starts_with(" 1  01-15-1990  12:00:")) << row6;
    EXPECT_TRUE(row6.ends_with("   3 Rings  17085551234  Mom  WIRELESS CALLER")) << row6;
    ASSERT_EQ(a.events.calls.size(), 1u);
    EXPECT_EQ(a.events.calls[0].listedName, "Mom");
    EXPECT_EQ(a.events.calls[0].name, "WIRELESS CALLER");
    const std::string log = a.w.folder.read("CALLS.LOG");
    EXPECT_TRUE(log.starts_with("Mom" + std::string(27, ' ') + "17085551234")) << log;

    ASSERT_EQ(a.ringProcesses.started.size(), 1u) << "once for the call";
    const std::vector<std::string>& ringing = a.ringProcesses.started[0].environment;
    EXPECT_EQ(a.ringProcesses.started[0].program, "/usr/local/bin/push");
    for (const char* want : {"ZADOVAZI_EVENT=ring", "ZADOVAZI_LISTED_NAME=Mom", "ZADOVAZI_NUMBER=17085551234",
                             "ZADOVAZI_NAME=WIRELESS CALLER", "ZADOVAZI_RINGS=1", "ZADOVAZI_CALL_NUMBER=1"})
        EXPECT_TRUE(hasEntry(ringing, want)) << want;
    ASSERT_EQ(a.processes.started.size(), 1u);
    EXPECT_TRUE(hasEntry(a.processes.started[0].environment, "ZADOVAZI_LISTED_NAME=Mom"));
    EXPECT_TRUE(hasEntry(a.processes.started[0].environment, "ZADOVAZI_EVENT=call"));
}

// Another program changes the list between two calls (the same size, a later
// modification time): the second call from the number gets the new name; and a
// call while the list cannot be read is listed unnamed, with no error screen.
TEST(ActivateStory, TheListChangedBetweenTwoCallsNamesTheSecondCallAnew) {
    ActivateStory a({"1", "ATE0V0+VCID=1", "2", "0", "T", "5551234", "CALLS.LOG", "PHONE.DIR"}, "connect", 1, 3.6);
    a.options.pager = false;
    a.w.folder.write("PHONE.DIR", dialerFile({{"Mom", "555-1234", ""}}));
    const std::filesystem::path list = a.w.folder / "PHONE.DIR";
    StoryKeyboard& user = a.w.user;
    Lines row4s;
    auto keepRow4 = [&] { row4s.push_back(rowUtf8(a.w.screen, 4)); };
    user.on(waiting(0)).then([&] { a.w.modem.call(1, 2, "5551234", ""); });
    user.on(rowShows(4, "CALLER:")).then(keepRow4);
    user.on(rowShows(6, " 1  ")).then([&] {
        const auto before = std::filesystem::last_write_time(list);
        a.w.folder.write("PHONE.DIR", dialerFile({{"Mother", "555-1234", ""}}));
        std::filesystem::last_write_time(list, before + std::chrono::seconds(2));
        a.w.modem.call(1, 2, "7085551234", "");
    });
    user.on(rowShows(4, "CALLER:")).then(keepRow4);
    user.on(rowShows(7, " 2  ")).then([&] {
        std::filesystem::remove(list);
        std::filesystem::create_directory(list);  // a list that cannot be read
        a.w.modem.call(1, 2, "5551234", "JOHN DOE");
    });
    user.on(rowShows(4, "CALLER:")).then(keepRow4);
    user.on(rowShows(8, " 3  ")).press(Esc);
    ASSERT_TRUE(a.run()) << screenText(a.w.screen);

    EXPECT_EQ(row4s, (Lines{"CALLER: MOM  5551234", "CALLER: MOTHER  7085551234", "CALLER: JOHN DOE  5551234"}));
    EXPECT_TRUE(rowUtf8(a.w.screen, 6).ends_with("   2 Rings  5551234  Mom")) << rowUtf8(a.w.screen, 6);
    EXPECT_TRUE(rowUtf8(a.w.screen, 7).ends_with("   2 Rings  7085551234  Mother")) << rowUtf8(a.w.screen, 7);
    EXPECT_TRUE(rowUtf8(a.w.screen, 8).ends_with("   2 Rings  5551234  JOHN DOE")) << rowUtf8(a.w.screen, 8);
    EXPECT_TRUE(a.trap.codes.empty()) << "no error screen while ACTIVATE waits";
    EXPECT_TRUE(std::filesystem::is_directory(list)) << "the list is never written";
}

// While a call rings its caller wins row 4 over the notice that the last call is
// not in the call log; the notice is back as soon as the call is recorded. The
// on-ring program starts once a call: at the second ring for a call without
// caller ID.
TEST(ActivateStory, TheRingingCallerWinsRow4OverTheCallNotLoggedNoticeUntilTheCallIsRecorded) {
    // --log-calls without a LOG FILE NAME: no call can be logged.
    ActivateStory a({"1", "ATE0V0+VCID=1", "2", "0", "T", "5551234", "", "PHONE.DIR"}, "connect", 1, 3.6);
    a.options.pager = false;
    a.options.logCalls = true;
    a.options.onRing = "push";
    a.w.folder.write("PHONE.DIR", dialerFile({{"Mom", "555-1234", ""}}));
    const std::string notice = "CALL NOT LOGGED: SET LOG FILE NAME IN SETTINGS";
    StoryKeyboard& user = a.w.user;
    std::string ringing, afterwards;
    Colour ringingColour{};
    std::vector<std::size_t> onRingsStarted;  // when the count first showed 1, then 2
    auto keepOnRings = [&] { onRingsStarted.push_back(a.ringProcesses.started.size()); };
    user.on(waiting(0)).then([&] { a.w.modem.call(1, 3); });
    user.on(waiting(1)).then(keepOnRings);
    user.on(waiting(2)).then(keepOnRings);
    user.on(rowShows(4, notice)).then([&] { a.w.modem.call(1, 2, "5551234", ""); });
    user.on(rowShows(4, "CALLER:")).then([&] {
        ringing = rowUtf8(a.w.screen, 4);
        ringingColour = {a.w.screen.cell(4, 1).fg, a.w.screen.cell(4, 1).bg};
    });
    user.on(rowShows(7, " 2  ")).then([&] { afterwards = rowUtf8(a.w.screen, 4); }).press(Esc);
    ASSERT_TRUE(a.run()) << screenText(a.w.screen);

    EXPECT_EQ(ringing, "CALLER: MOM  5551234");
    EXPECT_EQ(ringingColour.bg, 0) << "the caller is drawn as a list row, not as the notice";
    EXPECT_EQ(afterwards, notice);
    EXPECT_EQ(a.w.screen.cell(4, 1).bg, 7) << "the notice as a status line again";
    EXPECT_EQ(onRingsStarted, (std::vector<std::size_t>{0u, 1u})) << "no caller ID: started at the second ring";
    ASSERT_EQ(a.ringProcesses.started.size(), 2u) << "once a call";
    EXPECT_TRUE(hasEntry(a.ringProcesses.started[0].environment, "ZADOVAZI_RINGS=2"));
    EXPECT_TRUE(hasEntry(a.ringProcesses.started[0].environment, "ZADOVAZI_NUMBER="));
    EXPECT_TRUE(hasEntry(a.ringProcesses.started[1].environment, "ZADOVAZI_LISTED_NAME=Mom"));
    EXPECT_TRUE(hasEntry(a.ringProcesses.started[1].environment, "ZADOVAZI_CALL_NUMBER=2"));
}

// A listed caller's single ring is forgotten: row 4 is blank again, and the next
// call, without caller ID, is neither named after that caller nor told to the
// on-ring program before its second ring.
TEST(ActivateStory, ForgottenRingsTakeTheirCallerWithThem) {
    ActivateStory a({"1", "ATE0V0+VCID=1", "3", "0", "T", "5551234", "CALLS.LOG", "PHONE.DIR"}, "connect", 1, 3.6);
    a.options.pager = false;
    a.options.onRing = "push";
    a.w.folder.write("PHONE.DIR", dialerFile({{"Mom", "555-1234", ""}}));
    StoryKeyboard& user = a.w.user;
    std::string row4AfterForgetting;
    std::size_t onRingsAtTheFirstRingOfTheCall = 0;
    user.on(waiting(0)).then([&] { a.w.modem.call(1, 1, "5551234", ""); });
    user.on(rowShows(4, "CALLER: MOM"));
    user.on(waiting(1));
    user.on(waiting(0)).then([&] {
        row4AfterForgetting = rowUtf8(a.w.screen, 4);
        a.w.modem.call(1, 3);
    });
    user.on(waiting(1)).then([&] { onRingsAtTheFirstRingOfTheCall = a.ringProcesses.started.size(); });
    user.on(rowShows(6, " 1  ")).press(Esc);
    ASSERT_TRUE(a.run()) << screenText(a.w.screen);

    EXPECT_EQ(row4AfterForgetting, "");
    EXPECT_EQ(onRingsAtTheFirstRingOfTheCall, 1u) << "only the forgotten ring's, as its caller was known";
    ASSERT_EQ(a.events.calls.size(), 1u);
    EXPECT_EQ(a.events.calls[0].listedName, "");
    EXPECT_EQ(a.events.calls[0].number, "");
    EXPECT_TRUE(rowUtf8(a.w.screen, 6).ends_with("   3 Rings")) << rowUtf8(a.w.screen, 6);
    ASSERT_EQ(a.ringProcesses.started.size(), 2u);
    EXPECT_TRUE(hasEntry(a.ringProcesses.started[1].environment, "ZADOVAZI_RINGS=2"));
    EXPECT_TRUE(hasEntry(a.ringProcesses.started[1].environment, "ZADOVAZI_LISTED_NAME="));
}

// A caller who hangs up on the answering machine and dials again rings 8.5 to 9.5 s
// after the last ring: without the pager, waiting resumes at once, and the second
// call is listed with all its rings and its own caller.
TEST(ActivateStory, ACallThatRingsRightAfterTheLastIsCountedFromItsFirstRing) {
    for (double gap : {8.5, 9.0, 9.5}) {
        SCOPED_TRACE(std::to_string(gap) + " s after the last ring");
        ActivateStory a({"1", "ATE0V0+VCID=1", "2", "1", "T", "5551234", "CALLS.LOG", ""}, "connect");
        a.options.pager = false;
        StoryKeyboard& user = a.w.user;
        user.on(waiting(0)).then([&] {
            a.w.modem.call(1, 3, "5551234", "MOM");
            // The rings come 6 s apart: the first call's last is 13 s from now.
            a.w.modem.call(13 + gap, 3, "5559999", "STRANGER");
        });
        user.on(rowShows(7, " 2  ")).press(Esc);
        ASSERT_TRUE(a.run()) << screenText(a.w.screen);
        EXPECT_TRUE(rowUtf8(a.w.screen, 6).ends_with("   3 Rings  5551234  MOM")) << rowUtf8(a.w.screen, 6);
        EXPECT_TRUE(rowUtf8(a.w.screen, 7).ends_with("   3 Rings  5559999  STRANGER")) << rowUtf8(a.w.screen, 7);
        EXPECT_EQ(a.events.lines, (Lines{"ring 1", "caller 5551234 MOM", "ring 2", "ring 3", "call 3", "ring 1",
                                         "caller 5559999 STRANGER", "ring 2", "ring 3", "call 3"}));
    }
}

}  // namespace
}  // namespace zv
