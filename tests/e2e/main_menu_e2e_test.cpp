// The program as a user meets it: title screen, main menu, QUIT, settings, errors.
#include <gtest/gtest.h>

#include <ctime>

#include "e2e/app_steps.hpp"

namespace zv::e2e {
namespace {

// Each test drives the program through its own E2E session, so one test's keys and files do not
// reach the next. The pattern is to send a key, wait for the text that proves the new screen is
// there, and only then read cells, files or the exit status. The waits are ASSERTs because later
// keys would otherwise go to the wrong screen. Rows and columns count from 1, and today() gives
// the local date in the form the main menu shows, such as 01-15-90.
std::string today() {
    std::time_t t = std::time(nullptr);
    char buf[16];
    std::strftime(buf, sizeof buf, "%m-%d-%y", std::localtime(&t));
    return buf;
}

TEST(MainMenuE2E, TitleScreenThenTheMainMenuInItsColours) {
    E2E s;
    ASSERT_TRUE(s.waitForText(1, 1, "╔═══════════════════════════════════════════╗"));
    ASSERT_TRUE(s.waitForText(2, 1, "║ ZADOVAZI!: PHONE CALL NOTIFICATION SYSTEM ║"));
    ASSERT_TRUE(s.waitForText(18, 1, "Press any key to continue..."));
    EXPECT_TRUE(s.folder().exists("VIVARIZ.CFG"));
    // The configuration file is already there at the title screen, before any key, and is still
    // empty.
    EXPECT_EQ(s.folder().read("VIVARIZ.CFG"), "");

    toMainMenu(s);
    ASSERT_TRUE(s.waitForText(25, 70, today()));
    EXPECT_EQ(s.text(2, 1, 37), "ACTIVATE  DIALER  LOG  SETTINGS  QUIT");
    EXPECT_EQ(s.cell(2, 1).fg, 0);
    EXPECT_EQ(s.cell(2, 1).bg, 7);
    // These are the first columns of DIALER, LOG, SETTINGS and QUIT: ACTIVATE takes 8 columns and
    // the gap 2, so DIALER starts at 11, and so on.
    for (int col : {11, 19, 24, 34}) {
        EXPECT_EQ(s.cell(2, col).fg, 10) << col;
        EXPECT_EQ(s.cell(2, col).bg, 0) << col;
    }
    EXPECT_EQ(s.cell(1, 70).fg, 0);
    EXPECT_EQ(s.cell(1, 70).bg, 7);
    std::string rule;
    // The line character takes several bytes in UTF-8, so the 80 columns are built by appending
    // strings, not by repeating one char.
    for (int i = 0; i < 80; ++i) rule += "═";
    EXPECT_EQ(s.text(3, 1, 80), rule);
    EXPECT_EQ(s.text(1, 1, 41), "» ACTIVATE the CALL NOTIFICATION SYSTEM «");
}

TEST(MainMenuE2E, QuitEscAsksAgainAndRightEnterLeavesTheBanner) {
    E2E s;
    toMainMenu(s);
    s.type("q");
    ASSERT_TRUE(s.waitForText(1, 70, "  QUIT "));
    ASSERT_TRUE(s.waitForText(1, 1, "» Are you sure you want to leave the program? «"));
    s.escape();
    // Text and highlight are awaited together, as ESC has to bring back the choice with NO
    // selected again. In "NO  YES" the second word starts at column 5, the cell checked after the
    // Right key.
    ASSERT_TRUE(s.waitUntil([&] { return s.cell(2, 1).bg == 7 && s.text(2, 1, 7) == "NO  YES"; }, "NO highlighted"));
    s.key(VTERM_KEY_RIGHT);
    ASSERT_TRUE(s.waitUntil([&] { return s.cell(2, 5).bg == 7; }, "YES highlighted"));
    s.enter();
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_FALSE(s.altScreen());
    const std::string banner = s.normalScreenOutput();
    EXPECT_NE(banner.find("║ ZADOVAZI: PHONE CALL NOTIFICATION SYSTEM  ║"), std::string::npos) << banner;
    EXPECT_TRUE(s.find("║ ZADOVAZI: PHONE CALL NOTIFICATION SYSTEM  ║").has_value()) << s.screenText();
}

TEST(MainMenuE2E, AConfigurationInAMissingFolderShowsTheErrorScreenAndNoReachesTheMainMenu) {
    Launch launch;
    // The folder does not exist, so the program meets the error while starting, before any menu.
    launch.args = {"/NODIR/X"};
    E2E s(launch);
    ASSERT_TRUE(s.waitForText(1, 1, "» PATH NOT FOUND: TRY AGAIN? «"));
    ASSERT_TRUE(s.waitForText(2, 1, "YES  NO"));
    EXPECT_EQ(s.cell(2, 1).bg, 7);
    // The bell may come in a later burst than the text it goes with.
    EXPECT_TRUE(s.waitUntil([&] { return s.bells() >= 1u; }, "the bell"));
    s.type("n");
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    ASSERT_TRUE(s.waitForText(2, 1, "ACTIVATE"));
}

TEST(MainMenuE2E, SettingsTypedIntoEveryFieldAreSavedAsTwentyLines) {
    E2E s;
    toMainMenu(s);
    s.type("s");
    ASSERT_TRUE(s.waitForText(4, 54, "<<HARDWARE INFORMATION>>"));
    ASSERT_TRUE(s.waitForText(1, 1, "» Select the communications port: 1 2 3 4  «"));
    s.type("2");
    s.enter();
    s.type("atv0");
    s.enter();
    s.type("3");
    // This field is left with Down instead of Enter, and its value must be kept all the same.
    s.key(VTERM_KEY_DOWN);
    s.type("90");
    s.enter();
    s.type("p");
    s.enter();
    s.type("5551234");
    s.enter();
    s.type("calls.log");
    s.enter();
    // The last field gets no Enter: ESC alone has to keep it, save the form and leave. The other
    // values show the changes made on the way: "atv0" is stored in capitals and "90" as " 90",
    // padded to three places.
    s.type("friends.dir");
    ASSERT_TRUE(s.waitForText(20, 40, "FRIENDS.DIR◄"));
    s.escape();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    EXPECT_EQ(s.folder().read("VIVARIZ.CFG"),
              configText({"2", "ATV0", "3", " 90", "P", "5551234", "CALLS.LOG", "FRIENDS.DIR"}));

    // Opening the form again shows them.
    s.type("s");
    ASSERT_TRUE(s.waitForText(16, 40, "5551234"));
    EXPECT_EQ(s.text(8, 40, 4), "ATV0");
    EXPECT_EQ(s.text(12, 40, 3), " 90");
    EXPECT_EQ(s.text(14, 40, 1), "P");
}

TEST(MainMenuE2E, ATerminalSmallerThan80x25GetsANoticeAndTheProgramGoesOn) {
    E2E s;
    ASSERT_TRUE(s.waitForText(18, 1, "Press any key to continue..."));
    // The arguments are rows, then columns. After growing back, the title must still be waiting
    // for its key, so neither resize may count as one.
    s.resize(20, 70);
    ASSERT_TRUE(s.waitForText("80x25"));
    s.resize(25, 80);
    ASSERT_TRUE(s.waitForText(18, 1, "Press any key to continue..."));
    s.type("x");
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
}

}  // namespace
}  // namespace zv::e2e
