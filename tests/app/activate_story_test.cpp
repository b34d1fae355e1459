// Stories of the whole program through ACTIVATE on the fake modem: a modem that
// vanishes while waiting and is plugged back in, and a call with caller ID put into
// the call log, then listed and purged from the LOG menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/program_story.hpp"

namespace zv {
namespace {

using namespace zv::test;

Cue waiting(long count) { return rowIs(1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: " + std::to_string(count)); }
Cue pagerCall() { return rowShows(1, "CALLING PAGER NUMBER...ATDT5551234"); }

const std::vector<std::string> PagerSettings{"1", "ATE0V0", "1", "2", "T", "5551234", "CALLS.LOG"};

// Unplugged while waiting, once the first call has been paged: the error screen;
// plugged back in and YES, the modem is made ready again and the next call is
// paged on it; ESC and ACTIVATE again show both calls.
TEST(ActivateProgramStory, AModemThatVanishesAndComesBackIsUsedAgainAfterYes) {
    ProgramStory s(PagerSettings, "connect", 1);
    StoryKeyboard& user = s.w.user;
    FakeModem& modem = s.w.modem;
    double pluggedIn = -1;
    std::string errorRows;
    s.toMainMenu();
    user.on(mainMenu()).press("a");
    user.on(waiting(0)).press("r");
    user.on(pagerCall());
    user.on(waiting(0)).then([&] { modem.unplug(); });
    user.on(rowIs(1, "» PRINTER I/O ERROR: TRY AGAIN? «"))
        .after(5)
        .then([&] {
            errorRows = rowUtf8(s.w.screen, 2);
            modem.plugIn();
            pluggedIn = s.w.clock.elapsed();
        })
        .press("y");
    user.on(waiting(0)).press("r");
    user.on(pagerCall());
    user.on(waiting(0)).press(Esc);
    // ACTIVATE again: the same list, the port the program's own channel holds usable.
    std::string again;
    user.on(mainMenu()).press("a");
    user.on(waiting(0)).then([&] { again = screenText(s.w.screen); }).press(Esc);
    s.quit();
    ASSERT_TRUE(s.run()) << screenText(s.w.screen);

    EXPECT_NE(again.find("   CALLS RECEIVED:\n 1  01-15-1990  12:00:"), std::string::npos) << again;
    EXPECT_NE(again.find("\n 2  01-15-1990  12:0"), std::string::npos) << again;
    EXPECT_TRUE(errorRows.starts_with("YES  NO")) << errorRows;
    EXPECT_EQ(s.w.screen.beeps(), 1u);
    // The modem that came back was made ready for calls and paged.
    ASSERT_GT(pluggedIn, 0);
    EXPECT_GE(modem.firstNote("ATS0=0", pluggedIn), pluggedIn);
    EXPECT_GT(modem.firstNote("ATDT5551234", pluggedIn), modem.firstNote("ATS0=0", pluggedIn));
    ASSERT_FALSE(s.w.user.seen().empty());
    EXPECT_GE(s.w.user.firstSeen("WAITING FOR INCOMING CALL", pluggedIn), pluggedIn);
    EXPECT_EQ(s.state.calls.callCount, 2);
    EXPECT_FALSE(modem.channelOpen()) << "QUIT closes the channel";
}

// Caller ID on, ring count 2, call wait 1; the modem rings 3.6 s apart.
const std::vector<std::string> CallerIdSettings{"1", "ATE0V0+VCID=1", "2", "1", "T", "5551234", "CALLS.LOG"};
const std::string KeptLine = "MOM                           5551234               01-01-00  10:00:00  01:02\r\n";
const std::string CallLine = "JOHN DOE                      5551234               01-15-90  12:00:";

// A call of three rings from JOHN DOE, placed once waiting has begun, then back to the main menu.
void incomingCall(ProgramStory& s) {
    s.toMainMenu();
    s.w.user.on(mainMenu()).press("a");
    s.w.user.on(waiting(0)).then([&] { s.w.modem.call(1, 3, "5551234", "JOHN DOE"); });
    s.w.user.on(pagerCall());
    s.w.user.on(waiting(0)).press(Esc);
}

TEST(ActivateProgramStory, AnIncomingCallIsLoggedOnlyWithLogCalls) {
    for (const bool logCalls : {true, false}) {
        SCOPED_TRACE(logCalls ? "--log-calls" : "without --log-calls");
        ProgramStory s(CallerIdSettings, "connect", 1, 3.6);
        s.options.logCalls = logCalls;
        s.w.folder.write("CALLS.LOG", KeptLine);
        incomingCall(s);
        s.quit();
        ASSERT_TRUE(s.run()) << screenText(s.w.screen);
        const std::string log = s.w.folder.read("CALLS.LOG");
        if (!logCalls) {
            EXPECT_EQ(log, KeptLine);
            continue;
        }
        ASSERT_TRUE(log.starts_with(KeptLine)) << log;
        const std::string line = log.substr(KeptLine.size());
        ASSERT_EQ(line.size(), 81u) << line;
        EXPECT_TRUE(line.starts_with(CallLine)) << line;
        EXPECT_EQ(line.substr(70), "  3 RINGS\r\n");
    }
}

// LOG LIST shows the logged call after the line before it; PURGE before its own
// date keeps it (the older line goes), before the next year's first day removes it.
TEST(ActivateProgramStory, ALoggedCallIsListedAndPurgedByItsDate) {
    ProgramStory s(CallerIdSettings, "connect", 1, 3.6);
    s.options.logCalls = true;
    s.w.folder.write("CALLS.LOG", KeptLine);
    StoryKeyboard& user = s.w.user;
    std::string listed, afterFirstPurge;
    incomingCall(s);
    user.on(mainMenu()).press("l");
    user.on(logMenu()).press(Enter);
    user.on(rowIs(13, "Press any key to return to the menu..."))
        .then([&] { listed = screenText(s.w.screen); })
        .press(" ");
    user.on(logMenu()).press(Esc);
    std::string line;
    for (const std::string before : {"011590", "010191"}) {
        user.on(mainMenu())
            .then([&] {
                // Each PURGE is over once the main menu shows again.
                if (line.empty())
                    line = s.w.folder.read("CALLS.LOG").substr(KeptLine.size());
                else
                    afterFirstPurge = s.w.folder.read("CALLS.LOG");
            })
            .press("l");
        user.on(logMenu()).press(Right).press(Enter);
        user.on(rowShows(1, "» REMOVE ALL LOG FILE ENTRIES BEFORE WHAT DATE?")).type(before).press(Enter);
    }
    s.quit();
    ASSERT_TRUE(s.run()) << screenText(s.w.screen);
    EXPECT_NE(listed.find("\n" + KeptLine.substr(0, 77) + "\n" + CallLine), std::string::npos) << listed;
    EXPECT_TRUE(line.starts_with(CallLine)) << line;
    EXPECT_EQ(afterFirstPurge, line);
    EXPECT_EQ(s.w.folder.read("CALLS.LOG"), "");
}

}  // namespace
}  // namespace zv
