// The terminal as a user meets it: where its cursor shows, a window too small for
// the screen, and a terminal whose character set is not UTF-8.
#include <gtest/gtest.h>

#include "e2e/app_steps.hpp"

namespace zv::e2e {
namespace {

TEST(TerminalE2E, CursorShowsBehindTheTitlePromptHidesOnMenusAndFormsAndComesBackAtTheEnd) {
    E2E s;
    ASSERT_TRUE(s.waitForText(18, 1, "Press any key to continue..."));
    ASSERT_TRUE(s.waitUntil([&] { return s.cursor() == Position{18, 29}; }, "the cursor behind the prompt"));
    EXPECT_TRUE(s.cursorVisible());

    s.type("x");
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    ASSERT_TRUE(s.waitUntil([&] { return !s.cursorVisible(); }, "no cursor on the main menu")) << s.screenText();

    s.type("s");  // SETTINGS: typing in a field, the marker shows where
    ASSERT_TRUE(s.waitForText(4, 54, "<<HARDWARE INFORMATION>>"));
    s.type("2");
    ASSERT_TRUE(s.waitForText(1, 1, "» Select the communications port"));
    EXPECT_FALSE(s.cursorVisible());
    s.escape();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));

    s.type("q");
    ASSERT_TRUE(s.waitForText(1, 70, "  QUIT "));
    EXPECT_FALSE(s.cursorVisible());
    s.key(VTERM_KEY_RIGHT);
    s.enter();
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_TRUE(s.cursorVisible()) << "the terminal's cursor is back after the program";
}

TEST(TerminalE2E, KeysTypedWhileTheWindowIsTooSmallAreDropped) {
    Launch launch;
    launch.rows = 24;
    E2E s(launch);
    ASSERT_TRUE(s.waitForText("needs a terminal of at least 80x25"));
    // Left the title, chose QUIT and answered YES, all unseen.
    s.type("x");
    s.key(VTERM_KEY_LEFT);
    s.enter();
    s.key(VTERM_KEY_RIGHT);
    s.enter();
    EXPECT_FALSE(s.waitExit(Millis(1000)).has_value()) << "the program quit on keys the user could not see";

    s.resize(25, 80);
    ASSERT_TRUE(s.waitForText(18, 1, "Press any key to continue...")) << "the keys acted: " << s.screenText();
    s.type("x");
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    EXPECT_TRUE(s.waitForText(2, 1, "ACTIVATE"));
}

// A log line whose bytes would be control codes on an 8-bit terminal if sent as
// UTF-8: 0xBE is "╛" (E2 95 9B), and 9B 32 4A is CSI 2 J, clearing the screen.
TEST(TerminalE2E, ANonUtf8LocaleGetsOnlySevenBitBytesWithLineDrawingFromTheTerminal) {
    Launch launch;
    launch.env = {{"LANG", "C"}, {"LC_ALL", "C"}};
    std::string line = "CALLER \xBE\xCD\xDB\x82";
    line.resize(52, ' ');
    launch.files["VIVARIZ.CFG"] = configText({"1", "", "", "", "", "", "CALLS.LOG"});
    launch.files["CALLS.LOG"] = line + "01-15-90  10:00:00  01:00\r\n";
    E2E s(launch);
    ASSERT_TRUE(s.waitForText(18, 1, "Press any key to continue..."));
    // The title's double frame through the terminal's own line-drawing set.
    EXPECT_EQ(s.text(1, 1, 3), "┌──");
    toMainMenu(s);
    s.type("l");
    ASSERT_TRUE(s.waitForText(1, 70, "  LOG  "));
    s.enter();
    ASSERT_TRUE(s.waitForText(13, 1, "Press any key to return to the menu..."));
    // xterm offers no solid block in its line-drawing set: ncurses draws "#".
    EXPECT_EQ(s.text(2, 1, 11), "CALLER ┘─#e");
    s.type(" ");
    ASSERT_TRUE(s.waitForText(1, 70, "  LOG  "));
    s.escape();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    s.type("q");
    ASSERT_TRUE(s.waitForText(1, 70, "  QUIT "));
    s.key(VTERM_KEY_RIGHT);
    s.enter();
    ASSERT_EQ(s.waitExit(), 0);
    EXPECT_NE(s.normalScreenText().find("| ZADOVAZI: PHONE CALL NOTIFICATION SYSTEM  |"), std::string::npos)
        << s.normalScreenText();

    std::size_t high = 0;
    for (unsigned char b : s.output()) high += b >= 0x80;
    EXPECT_EQ(high, 0u) << "bytes of 0x80 and above reached an 8-bit terminal";
}

}  // namespace
}  // namespace zv::e2e
