#include "ui/port_check.hpp"
#include "ui/notice_screen.hpp"

#include <gtest/gtest.h>

#include "base/blank_text.hpp"
#include "fakes/test_program.hpp"

namespace zv {
namespace {

using test::TestProgram;

TEST(PortCheck, AnAvailablePortGivesItsBaseAndShowsNothing) {
    TestProgram p;
    p.screen.print("menu");
    for (int port = 1; port <= 4; ++port) EXPECT_EQ(checkedPortBase(p.sys, port), test::FakeSerial::Bases[port]);
    EXPECT_EQ(p.screen.rowText(1, 1, 4), "menu");
    // Not one poll: without a notice there is nothing to wait for.
    EXPECT_EQ(p.keyboard.polls(), 0);
}

TEST(PortCheck, AMissingPortShowsTheNoticeAndGivesZero) {
    TestProgram p;
    p.serial.present[3] = false;
    // The notice returns only after a key, so one is scheduled in advance.
    p.keyboard.at(2, "q");
    p.screen.color(0, 7);  // whatever colours were in force before
    EXPECT_EQ(checkedPortBase(p.sys, 3), 0);
    EXPECT_EQ(withoutTrailingBlanks(p.screen.rowText(1)), "COM port 3 is not available.");
    // The heading's 28 characters stand on background 7, but column 40 lies past them.
    EXPECT_EQ(p.screen.cell(1, 1).bg, 7);
    EXPECT_EQ(p.screen.cell(1, 40).bg, 0) << "the screen is cleared in 7 on 0";
    EXPECT_EQ(withoutTrailingBlanks(p.screen.rowText(2)),
              "Select SETTINGS on the main menu and select a valid COM PORT");
    EXPECT_EQ(withoutTrailingBlanks(p.screen.rowText(4)), "Press any key to return to the menu...");
    EXPECT_TRUE(p.keyboard.empty());
    EXPECT_EQ(p.screen.foreground(), 7);
    EXPECT_EQ(p.screen.background(), 0);
}

// The DIALER's notices use the same screen with their own lines.
TEST(PortCheck, NoticeScreenWithOtherLines) {
    TestProgram p;
    p.keyboard.press("x");
    portUnavailableScreen(p.screen, p.keyboard, 2, "Select SETTINGS on the main menu and enter a DIALER FILE NAME");
    EXPECT_EQ(withoutTrailingBlanks(p.screen.rowText(1)), "COM port 2 is not available.");
    EXPECT_EQ(withoutTrailingBlanks(p.screen.rowText(2)),
              "Select SETTINGS on the main menu and enter a DIALER FILE NAME");

    p.keyboard.press("x");
    noticeScreen(p.screen, p.keyboard, "", "Select SETTINGS on the main menu and enter a DIALER FILE NAME");
    EXPECT_EQ(withoutTrailingBlanks(p.screen.rowText(1)),
              "Select SETTINGS on the main menu and enter a DIALER FILE NAME");
    EXPECT_EQ(p.screen.cell(1, 1).bg, 0);
    EXPECT_EQ(withoutTrailingBlanks(p.screen.rowText(2)), "");
    EXPECT_EQ(withoutTrailingBlanks(p.screen.rowText(3)), "Press any key to return to the menu...");
    EXPECT_TRUE(p.keyboard.empty());
}

}  // namespace
}  // namespace zv
