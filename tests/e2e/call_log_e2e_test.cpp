// LOG LIST and PURGE on a real log file, as a user runs them.
#include <gtest/gtest.h>

#include <optional>

#include "e2e/app_steps.hpp"

namespace zv::e2e {
namespace {

// Pads the name to 52 columns so that the date starts at column 53. The line then comes to 52 + 8
// + 17 = 77 characters, the width LIST is compared over.
std::string logLine(const std::string& name, const std::string& date) {
    std::string s = name;
    s.resize(52, ' ');
    return s + date + "  10:00:00  01:00";
}

// A program whose settings name the log, with the log's contents when given.
Launch withLog(const std::string& logName, const std::optional<std::string>& contents) {
    Launch launch;
    // The log's name is the seventh setting. Without contents the settings still name the log but
    // no such file is written, which is how a missing log is set up.
    launch.files["VIVARIZ.CFG"] = configText({"1", "", "", "", "", "", logName});
    if (contents) launch.files[logName] = *contents;
    return launch;
}

// From the main menu: LOG, then Enter on LIST.
void chooseList(E2E& s) {
    s.type("l");
    ASSERT_TRUE(s.waitForText(1, 70, "  LOG  "));
    s.enter();
}

TEST(CallLogE2E, ListShowsTheFirstTenLinesAndPurgeRemovesOlderOnes) {
    std::string log;
    const char* dates[] = {"12-31-89", "03-15-90", "01-01-00", "06-01-90"};
    // The four dates repeat, so callers 1, 5 and 9 share 12-31-89. Twelve lines are two more than
    // LIST shows.
    for (int i = 0; i < 12; ++i) log += logLine("CALLER " + std::to_string(i + 1), dates[i % 4]) + "\r\n";
    E2E s(withLog("CALLS.LOG", log));
    toMainMenu(s);

    chooseList(s);
    ASSERT_TRUE(s.waitForText(13, 1, "Press any key to return to the menu..."));
    EXPECT_EQ(s.text(1, 1, 68), "NAME                PHONE #           DATE       TIME       DURATION");
    for (int r = 2; r <= 11; ++r)
        EXPECT_EQ(s.text(r, 1, 77), logLine("CALLER " + std::to_string(r - 1), dates[(r - 2) % 4]));
    // Callers 11 and 12 are in the log, yet row 12 is blank: the list stops at ten.
    EXPECT_EQ(s.text(12, 1, 80), std::string(80, ' '));
    s.type(" ");
    ASSERT_TRUE(s.waitUntil([&] { return s.text(1, 70, 7) == "  LOG  " && s.cell(2, 1).bg == 7; },
                            "the LOG menu with LIST highlighted"))
        << s.screenText();

    // PURGE before 03-15-90
    s.key(VTERM_KEY_RIGHT);
    s.enter();
    ASSERT_TRUE(s.waitForText(1, 1, "» REMOVE ALL LOG FILE ENTRIES BEFORE WHAT DATE? «"));
    s.type("031590");
    ASSERT_TRUE(s.waitForText(2, 1, "03-15-90"));
    s.enter();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    std::string kept;
    // Index remainders 1 and 3 hold 03-15-90 and 06-01-90. The purge date itself stays, while
    // 01-01-00 goes because year 00 counts as earlier than 90.
    for (int i = 0; i < 12; ++i)
        if (i % 4 == 1 || i % 4 == 3) kept += logLine("CALLER " + std::to_string(i + 1), dates[i % 4]) + "\r\n";
    EXPECT_EQ(s.folder().read("CALLS.LOG"), kept);
    EXPECT_FALSE(s.folder().exists("TEMP.LOG"));
    // The LOG menu left PURGE (2) in the slot the main menu shares with it.
    EXPECT_TRUE(s.waitUntil([&] { return s.cell(2, 11).bg == 7; }, "DIALER highlighted")) << s.screenText();
    EXPECT_EQ(s.text(2, 11, 6), "DIALER");
}

TEST(CallLogE2E, AMissingLogShowsErrorFiftyThreeAndNoReturnsToTheMainMenu) {
    E2E s(withLog("NOSUCH.LOG", std::nullopt));
    toMainMenu(s);
    chooseList(s);
    ASSERT_TRUE(s.waitForText(1, 1, "» ERROR # 53: TRY AGAIN? «"));
    s.key(VTERM_KEY_RIGHT);
    s.enter();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
}

TEST(CallLogE2E, EscapeBytesInALogLineAreDrawnAsGlyphs) {
    E2E s(withLog("CALLS.LOG", "EVIL \x1b[2J\x1b]0;owned\x07 LINE\r\n"));
    toMainMenu(s);
    chooseList(s);
    ASSERT_TRUE(s.waitForText(13, 1, "Press any key to return to the menu..."));
    EXPECT_EQ(s.text(2, 1, 24), "EVIL ←[2J←]0;owned• LINE");
    // The raw bytes are searched too, since a title sequence that got through would leave no trace
    // in the cells.
    EXPECT_EQ(s.output().find("\x1b]0;owned"), std::string::npos);
}

}  // namespace
}  // namespace zv::e2e
