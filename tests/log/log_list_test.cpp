/*
 * Tests LIST in its two halves and then whole. readLogLines fills a LogLines array from slot 1 and
 * returns the number of lines; drawLogList shows the first ten of them, and listLog does both,
 * waits for one key and clears the screen. A file that cannot be opened goes to the error trap,
 * which throws BackToMainMenu for NO or returns for YES, and the open is then tried again.
 * TestProgram makes its temporary folder the current directory, so the plain file names are found
 * there.
 */
#include "log/log_list.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "fakes/test_program.hpp"
#include "log_text.hpp"

namespace zv::test {
namespace {

const std::string Blank80(80, ' ');

std::string padded(const std::string& text) { return (text + Blank80).substr(0, 80); }

struct LogList : ::testing::Test {
    TestProgram t;
    LogLines lines;

    // Lines "LINE 1" .. "LINE n" as a DOS file.
    void writeNumbered(const std::string& name, int n) {
        std::string text;
        for (int i = 1; i <= n; ++i) text += "LINE " + std::to_string(i) + "\r\n";
        t.folder.write(name, text);
    }
    // Checks all 25 rows, not just those with text. Row 2 takes shown[0] and row 11 shown[9]; rows
    // past the end of shown must be blank, so anything left from an earlier drawing fails the
    // test.
    void expectListScreen(const std::vector<std::string>& shown) {
        EXPECT_EQ(t.screen.rowText(1), padded(LogHeading));
        for (int row = 2; row <= 11; ++row) {
            std::size_t i = static_cast<std::size_t>(row - 2);
            EXPECT_EQ(t.screen.rowText(row), padded(i < shown.size() ? shown[i] : "")) << "row " << row;
        }
        EXPECT_EQ(t.screen.rowText(12), Blank80);
        EXPECT_EQ(t.screen.rowText(13), padded(LogReturnPrompt));
        for (int row = 14; row <= 25; ++row) EXPECT_EQ(t.screen.rowText(row), Blank80) << "row " << row;
    }
};

TEST_F(LogList, EmptyLogShowsHeadingTenBlankRowsAndThePrompt) {
    t.folder.write("CALLS.LOG", "");
    EXPECT_EQ(readLogLines(t.files, t.trap, "CALLS.LOG", lines), 0);
    drawLogList(t.screen, lines);
    expectListScreen({});
}

TEST_F(LogList, ShortAndLongLogsShowTheFirstTenLines) {
    // The fixture's screen and lines are reused from one size to the next. With 25 lines the count
    // returned is still 25, though only ten are drawn.
    for (int n : {1, 3, 10, 25}) {
        writeNumbered("CALLS.LOG", n);
        EXPECT_EQ(readLogLines(t.files, t.trap, "CALLS.LOG", lines), n);
        drawLogList(t.screen, lines);
        std::vector<std::string> shown;
        for (int i = 1; i <= std::min(n, 10); ++i) shown.push_back("LINE " + std::to_string(i));
        SCOPED_TRACE(n);
        expectListScreen(shown);
    }
}

TEST_F(LogList, ALogThatShrankShowsNoOldLines) {
    writeNumbered("CALLS.LOG", 8);
    readLogLines(t.files, t.trap, "CALLS.LOG", lines);
    writeNumbered("CALLS.LOG", 2);
    EXPECT_EQ(readLogLines(t.files, t.trap, "CALLS.LOG", lines), 2);
    drawLogList(t.screen, lines);
    expectListScreen({"LINE 1", "LINE 2"});
}

TEST_F(LogList, LongLinesAreCutAtColumn80AndKeepOneRowEach) {
    // An entry is 60 characters up to the end of its date, and 60 stars bring it to 120. If the
    // rest wrapped, AFTER would not be on row 4.
    const std::string long120 = logEntry("WIDE", "03-15-90", std::string(60, '*'));
    const std::string exactly80(80, '#');
    ASSERT_EQ(long120.size(), 120u);
    t.folder.write("CALLS.LOG", dosText({long120, exactly80, "AFTER"}));
    readLogLines(t.files, t.trap, "CALLS.LOG", lines);
    drawLogList(t.screen, lines);
    expectListScreen({long120.substr(0, 80), exactly80, "AFTER"});
}

TEST_F(LogList, LogBytesAreDrawnAsGlyphsUnchanged) {
    // ESC, BEL, a tab and bytes above 127 are cells like any other character (a lone
    // LF ends a call log line).
    const std::string odd = "\x1B[2J\x07\x09\xB0\xDB\xFF end";
    t.folder.write("CALLS.LOG", odd + "\r\n");
    readLogLines(t.files, t.trap, "CALLS.LOG", lines);
    drawLogList(t.screen, lines);
    // The cast matters where char is signed: the byte FF would otherwise compare as -1 and not as
    // 255.
    for (std::size_t i = 0; i < odd.size(); ++i)
        EXPECT_EQ(t.screen.cell(2, static_cast<int>(i) + 1).ch, static_cast<std::uint8_t>(odd[i])) << i;
    EXPECT_EQ(t.screen.rowText(3), Blank80);
}

TEST_F(LogList, ReadingStopsAtSlot500) {
    writeNumbered("CALLS.LOG", 700);
    EXPECT_EQ(readLogLines(t.files, t.trap, "CALLS.LOG", lines), 500);
    // Slots 1 to 500 hold lines and slot 0 stays empty; the last 200 lines of the file are left
    // out.
    EXPECT_EQ(lines[500], "LINE 500");
    EXPECT_EQ(lines[0], "");
}

TEST_F(LogList, DosFileRulesApply) {
    // A Ctrl-Z ends the text; a last line without CR LF is still a line.
    t.folder.write("CALLS.LOG", "ONE\r\nTWO\r\n\x1A");
    EXPECT_EQ(readLogLines(t.files, t.trap, "CALLS.LOG", lines), 2);
    t.folder.write("CALLS.LOG", "ONE\r\nTWO");
    EXPECT_EQ(readLogLines(t.files, t.trap, "CALLS.LOG", lines), 2);
    EXPECT_EQ(lines[2], "TWO");
}

TEST_F(LogList, LineEndsOfOtherToolsEndLinesToo) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"LF only", "ONE\nTWO\nTHREE\n", {"ONE", "TWO", "THREE"}},
        {"mixed CR LF, lone CR and lone LF", "ONE\r\nTWO\rTHREE\nFOUR", {"ONE", "TWO", "THREE", "FOUR"}},
        {"LF then CR LF is an empty line", "ONE\n\r\nTWO\r\n", {"ONE", "", "TWO"}},
    };
    for (const Case& c : cases) {
        t.folder.write("CALLS.LOG", c.bytes);
        // An ASSERT, because the loop below is only meaningful when the count is right. Its i + 1
        // allows for the unused slot 0.
        ASSERT_EQ(readLogLines(t.files, t.trap, "CALLS.LOG", lines), static_cast<int>(c.lines.size())) << c.what;
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[i + 1], c.lines[i]) << c.what;
    }
}

TEST_F(LogList, ALongLineIsHeldOnlyAsFarAsARowShows) {
    // A log with no line end at all is one line; LIST keeps its first 80 columns only.
    std::string huge(1 << 20, 'x');
    huge.replace(0, 3, "ONE");
    t.folder.write("CALLS.LOG", huge + "\r\nTWO\r\n");
    EXPECT_EQ(readLogLines(t.files, t.trap, "CALLS.LOG", lines), 2);
    EXPECT_EQ(lines[1], huge.substr(0, 80));
    EXPECT_EQ(lines[2], "TWO");
}

TEST_F(LogList, AFifoAsTheLogGoesToTheTrapAtOnce) {
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo("CALLS.LOG", 0600), 0);
    t.trap.answer(false);
    EXPECT_THROW(readLogLines(t.files, t.trap, "CALLS.LOG", lines), BackToMainMenu);
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::PathFileAccessError});
}

TEST_F(LogList, LogInAnotherDirectory) {
    std::filesystem::create_directory("logs");
    writeNumbered("logs/CALLS.LOG", 3);
    EXPECT_EQ(readLogLines(t.files, t.trap, "logs/CALLS.LOG", lines), 3);
    EXPECT_EQ(lines[3], "LINE 3");
}

TEST_F(LogList, AnyKeyReturnsWithTheScreenCleared) {
    writeNumbered("CALLS.LOG", 3);
    t.keyboard.pressExtended(key::F1);  // an extended key counts as one key
    t.keyboard.type("x");
    listLog(t.sys, "CALLS.LOG", lines);
    // The "x" is still waiting, so listLog took only F1 and did not count its code as two keys.
    EXPECT_EQ(t.keyboard.poll(), "x");
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(t.screen.rowText(row), Blank80);
    EXPECT_TRUE(t.trap.codes.empty());
}

TEST_F(LogList, ListWaitsForAKey) {
    writeNumbered("CALLS.LOG", 3);
    t.keyboard.setIdleLimit(20);
    // No key is scripted, so the wait runs into the idle limit. The list is still on the screen
    // afterwards, because it is cleared only once a key comes.
    EXPECT_THROW(listLog(t.sys, "CALLS.LOG", lines), ScriptExhausted);
    EXPECT_EQ(t.screen.rowText(4), padded("LINE 3"));
}

TEST_F(LogList, MissingLogAndNoReturnsToTheMainMenu) {
    t.screen.locate(20, 1);
    t.screen.print("MENU");
    // Queued only to show, by still being there at the end, that the failed open takes no key.
    t.keyboard.type("x");
    t.trap.answer(false);
    EXPECT_THROW(listLog(t.sys, "CALLS.LOG", lines), BackToMainMenu);
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::FileNotFound});
    EXPECT_EQ(t.screen.rowText(20, 1, 4), "MENU");  // the list was never drawn
    EXPECT_EQ(t.keyboard.poll(), "x");
}

// A trap that answers YES and, the first time, lets the user put the log in place.
struct CreateLogThenYes : ErrorTrap {
    WorkFolder& folder;
    std::vector<int> codes;
    explicit CreateLogThenYes(WorkFolder& f) : folder(f) {}
    // Returning stands for YES. A second failure throws instead, so that a retry that never finds
    // the file ends the test rather than looping.
    void handle(const PlatformError& failure) override {
        codes.push_back(failure.code());
        if (codes.size() > 1) throw BackToMainMenu{};
        folder.write("CALLS.LOG", dosText({"FOUND"}));
    }
};

TEST_F(LogList, MissingLogAndYesOpensItAgain) {
    CreateLogThenYes trap(t.folder);
    readLogLines(t.files, trap, "CALLS.LOG", lines);
    // A single code shows that the second open succeeded.
    EXPECT_EQ(trap.codes, std::vector<int>{err::FileNotFound});
    EXPECT_EQ(lines[1], "FOUND");
}

TEST_F(LogList, MissingLogYesThenNo) {
    // YES alone does not create the file, so the second try fails the same way and gives the
    // second code. Only the NO ends the loop.
    t.trap.answer(true);
    t.trap.answer(false);
    EXPECT_THROW(readLogLines(t.files, t.trap, "CALLS.LOG", lines), BackToMainMenu);
    EXPECT_EQ(t.trap.codes, (std::vector<int>{err::FileNotFound, err::FileNotFound}));
}

}  // namespace
}  // namespace zv::test
