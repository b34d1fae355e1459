// A DIALER story of the whole program on the fake modem: an entry added, dialled,
// handed to the phone and hung up; the call in the call log, shown by LOG LIST and
// removed by PURGE.
#include <gtest/gtest.h>

#include <string>

#include "fakes/program_story.hpp"

namespace zv {
namespace {

using namespace zv::test;

TEST(DialerStory, MomIsAddedAndCalledAndTheCallShowsInTheLogAndPurgesAway) {
    ProgramStory s({"1", "ATE0V0", "1", "2", "T", "5551234", "CALLS.LOG", "FRIENDS.DIR"}, "connect", 1);
    StoryKeyboard& user = s.w.user;
    std::string logAfterTheCall, listed;
    s.toMainMenu();
    user.on(mainMenu()).press("d");
    user.on(rowShows(2, "ENTER DIAL  INS ADD  F2 EDIT  DEL REMOVE  ESC RETURN")).press(Ins);
    user.on(shows("NAME:")).type("mom").press(Enter).type("5551234").press(Esc);
    user.on(rowShows(5, "MOM")).press(Enter);
    user.on(shows("PICK UP THE PHONE, THEN PRESS ANY KEY")).after(1).press(" ");
    user.on(shows("CALL IN PROGRESS")).after(65).press(" ");
    user.on(rowShows(2, "ENTER DIAL")).press(Esc);
    user.on(mainMenu()).then([&] { logAfterTheCall = s.w.folder.read("CALLS.LOG"); }).press("l");
    user.on(logMenu()).press(Enter);
    user.on(rowIs(13, "Press any key to return to the menu..."))
        .then([&] { listed = rowUtf8(s.w.screen, 2); })
        .press(" ");
    user.on(logMenu()).press(Right).press(Enter);
    user.on(rowShows(1, "» REMOVE ALL LOG FILE ENTRIES BEFORE WHAT DATE?")).type("010191").press(Enter);
    s.quit();
    ASSERT_TRUE(s.run()) << screenText(s.w.screen);

    // The dial goes back to command mode (;) and the modem is hung up after the call.
    const FakeModem& modem = s.w.modem;
    const double dialled = modem.firstNote("ATDT5551234;");
    ASSERT_GT(dialled, 0) << modem.heard;
    EXPECT_GT(modem.firstNote("ATH0", dialled), dialled) << modem.heard;
    EXPECT_EQ(s.w.folder.read("FRIENDS.DIR"), "MOM                           5551234\r\n");

    // The call's line: the name, the number, the date and the time it began, and how
    // long it lasted (some 65 s of talk).
    ASSERT_EQ(logAfterTheCall.size(), 79u) << logAfterTheCall;
    EXPECT_EQ(logAfterTheCall.substr(0, 52), "MOM                           5551234               ");
    EXPECT_EQ(logAfterTheCall.substr(52, 10), "01-15-90  ");
    EXPECT_EQ(logAfterTheCall.substr(62, 6), "12:00:") << logAfterTheCall;
    EXPECT_EQ(logAfterTheCall.substr(70), "  01:05\r\n") << logAfterTheCall;
    EXPECT_EQ(listed, logAfterTheCall.substr(0, 77));
    EXPECT_EQ(s.w.folder.read("CALLS.LOG"), "") << "PURGE before the first day of 1991";
}

}  // namespace
}  // namespace zv
