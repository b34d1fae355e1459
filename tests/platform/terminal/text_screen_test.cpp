// The 25x80 cell model: the fit rule, number texts, scrolling, the "SCRN:"
// channel and the colour attribute every later screen relies on.
#include "platform/terminal/text_screen.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "base/blank_text.hpp"
#include "fakes/case_name.hpp"

namespace zv {
namespace {

// Drives a TextScreen in memory and reads back its cells, row texts and cursor, with no terminal
// involved. Rows and columns count from 1, and a fresh screen starts at row 1, column 1 in colour
// 7 on 0. Text goes in two ways: the print calls first check whether the whole item fits the rest
// of the row, while channelWrite takes byte after byte and acts on CR, LF and BS. Both write at
// the same cursor and in the colours set last, so a test calls color and locate before the output
// they are meant for.
std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Row text without the trailing blanks, easier to compare.
std::string trimmed(const TextScreen& s, int row) { return withoutTrailingBlanks(s.rowText(row)); }

TEST(TextScreen, ClearBlanksEveryCellInTheCurrentColoursAndHomesTheCursor) {
    TextScreen s;
    s.locate(10, 10);
    s.print("junk");
    // Set after the junk and before the clear, so that 14 on 1 can only come from clear itself.
    s.color(14, 1);
    s.clear();
    EXPECT_EQ(s.row(), 1);
    EXPECT_EQ(s.col(), 1);
    for (int r = 1; r <= TextScreen::Rows; ++r)
        for (int c = 1; c <= TextScreen::Cols; ++c) ASSERT_EQ(s.cell(r, c), (Cell{' ', 14, 1})) << r << "," << c;
}

// One print from row 5. The room left there is 81 - col, so column 40 leaves 41 columns and column
// 80 leaves one.
struct FitCase {
    const char* what;
    int col;       // where the cursor stands before the print
    int length;    // of the item printed
    int startRow;  // where the item's first character lands (cursor starts on row 5)
    int startCol;
    int endRow;  // where the cursor stands afterwards
    int endCol;
};

// Lets GoogleTest show a failing case by its description instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const FitCase& k) { return os << k.what; }

class FitRule : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRule, ItemStartsWhereTheFitRuleSays) {
    const FitCase& k = GetParam();
    TextScreen s;
    s.locate(5, k.col);
    std::string item;
    // Running letters tell a wrong start apart: were the item shifted by one, the cell checked
    // below would not hold 'A'.
    for (int i = 0; i < k.length; ++i) item += static_cast<char>('A' + i % 26);
    s.print(item);
    // An empty item has no first character to look for; only its cursor is checked.
    if (k.length > 0) {
        EXPECT_EQ(s.cell(k.startRow, k.startCol).ch, 'A');
    }
    // Only for items that moved: the cell at the old cursor must still be blank, so no part was
    // printed before the move.
    if (k.startRow != 5 || k.startCol != k.col) {
        EXPECT_EQ(s.cell(5, k.col).ch, ' ') << "printed in the old place";
    }
    EXPECT_EQ(s.row(), k.endRow);
    EXPECT_EQ(s.col(), k.endCol);
}

// An item that fills the row exactly leaves the cursor at column 1 of the next one. Being longer
// than a whole row does not spare an item the move: 100 characters at column 30 start on row 6,
// fill its 80 columns and put 20 on row 7, ending at column 21.
INSTANTIATE_TEST_SUITE_P(TextScreen, FitRule,
                         ::testing::Values(FitCase{"45 chars at col 40 go to the next row", 40, 45, 6, 1, 6, 46},
                                           FitCase{"41 chars at col 40 just fit", 40, 41, 5, 40, 6, 1},
                                           FitCase{"42 chars at col 40 do not", 40, 42, 6, 1, 6, 43},
                                           FitCase{"one char at col 80 fits", 80, 1, 5, 80, 6, 1},
                                           FitCase{"two chars at col 80 move", 80, 2, 6, 1, 6, 3},
                                           FitCase{"a long item at col 1 wraps", 1, 100, 5, 1, 6, 21},
                                           FitCase{"a long item elsewhere moves, then wraps", 30, 100, 6, 1, 7, 21},
                                           FitCase{"an empty item stays put", 40, 0, 5, 40, 5, 40}),
                         test::caseName<FitCase>);

TEST(TextScreen, LongItemAtColumnOneWrapsOntoTheNextRows) {
    TextScreen s;
    s.locate(3, 1);
    s.print(repeat('x', 80) + repeat('y', 80) + "z");
    EXPECT_EQ(s.rowText(3), repeat('x', 80));
    EXPECT_EQ(s.rowText(4), repeat('y', 80));
    EXPECT_EQ(trimmed(s, 5), "z");
}

TEST(TextScreen, PrintLineEndsTheLineAndPrintDoesNot) {
    TextScreen s;
    s.print("AB");
    s.print("CD");
    s.printLine("EF");
    s.printLine();
    s.print("GH");
    EXPECT_EQ(trimmed(s, 1), "ABCDEF");
    EXPECT_EQ(trimmed(s, 2), "");
    EXPECT_EQ(trimmed(s, 3), "GH");
    EXPECT_EQ(s.row(), 3);
    EXPECT_EQ(s.col(), 3);
}

TEST(TextScreen, NumberTexts) {
    // The shown text has a blank in place of a plus sign and one blank after the number; the
    // stored text lacks the blank after it. LONG_MIN is there because its positive counterpart
    // does not fit a long.
    struct Case {
        long value;
        const char* shown;
        const char* stored;
    };
    for (const Case& k :
         {Case{3, " 3 ", " 3"}, Case{0, " 0 ", " 0"}, Case{-12, "-12 ", "-12"}, Case{32767, " 32767 ", " 32767"},
          Case{-32768, "-32768 ", "-32768"}, Case{LONG_MIN, "-9223372036854775808 ", "-9223372036854775808"}}) {
        EXPECT_EQ(numberText(k.value), k.shown) << k.value;
        EXPECT_EQ(numberStored(k.value), k.stored) << k.value;
    }
}

TEST(TextScreen, PrintNumberFollowsTheFitRule) {
    TextScreen s;
    s.print("RINGS:");
    s.printNumber(3);
    s.printNumber(-12);
    EXPECT_EQ(trimmed(s, 1), "RINGS: 3 -12");
    // "RINGS:" takes columns 1 to 6, " 3 " 7 to 9 and "-12 " 10 to 13; the trailing blank counts
    // though trimmed drops it.
    EXPECT_EQ(s.col(), 14);

    // " 123 " needs 5 columns; at column 77 only 4 are left.
    s.locate(2, 77);
    s.printNumber(123);
    EXPECT_EQ(s.rowText(2, 77, 80), "    ");
    EXPECT_EQ(s.rowText(3, 1, 5), " 123 ");
}

TEST(TextScreen, OutputPastRow25ScrollsUpInTheCurrentColours) {
    TextScreen s;
    for (int r = 1; r <= 25; ++r) {
        s.locate(r, 1);
        s.print("row" + std::to_string(r));
    }
    // Changed only after the rows are filled, so the row that scrolls in can be told from the old
    // ones by its colours.
    s.color(2, 4);
    s.locate(25, 1);
    s.newLine();  // past the last row
    EXPECT_EQ(trimmed(s, 1), "row2");
    EXPECT_EQ(trimmed(s, 24), "row25");
    EXPECT_EQ(trimmed(s, 25), "");
    // The parentheses keep the preprocessor from splitting the braces at their commas into several
    // macro arguments.
    EXPECT_EQ(s.cell(25, 1), (Cell{' ', 2, 4}));
    EXPECT_EQ(s.row(), 25);
    EXPECT_EQ(s.col(), 1);

    // Each line is written on row 25 and then pushed up by its own line end, so A is on row 23
    // after two scrolls, and row 1 has gone from row2 to row4.
    s.printLine("A");
    s.printLine("B");
    EXPECT_EQ(trimmed(s, 23), "A");
    EXPECT_EQ(trimmed(s, 24), "B");
    EXPECT_EQ(trimmed(s, 1), "row4");

    // Wrapping off the end of row 25 scrolls too.
    s.locate(25, 79);
    s.print("XY");
    s.print("Z");
    EXPECT_EQ(s.rowText(24, 79, 80), "XY");
    EXPECT_EQ(trimmed(s, 25), "Z");
}

TEST(TextScreen, ScreenChannelMovesTheCursorOnCrLfAndBs) {
    TextScreen s;
    s.locate(3, 1);
    s.channelWrite("ATZ0\rOK\n0\r");
    // CR and LF each move to the following line: a numeric result never overwrites
    // the echo before it.
    EXPECT_EQ(trimmed(s, 3), "ATZ0");
    EXPECT_EQ(trimmed(s, 4), "OK");
    EXPECT_EQ(trimmed(s, 5), "0");
    EXPECT_EQ(s.row(), 6);
    EXPECT_EQ(s.col(), 1);

    s.locate(5, 1);
    // BS moves without erasing: from column 4 back to 2, where x replaces B and C stays.
    s.channelWrite("ABC\b\bx");
    EXPECT_EQ(trimmed(s, 5), "AxC");
    EXPECT_EQ(s.col(), 3);

    s.locate(6, 1);
    s.channelWrite("\b\bQ");  // BS at column 1 stays there
    EXPECT_EQ(trimmed(s, 6), "Q");

    s.locate(7, 1);
    s.channelWrite("CONNECT\r");
    // The screen must remember the CR between calls: it already moved to row 8, and this LF adds
    // no second move.
    s.channelWrite("\n");  // the LF of a CR LF pair, even when it comes on its own
    EXPECT_EQ(s.row(), 8);
    EXPECT_EQ(s.col(), 1);
    // From row 8 the first CR goes to 9 and the second to 10; the LF belongs to the second.
    s.channelWrite("\r\r\n");  // an empty line
    EXPECT_EQ(s.row(), 10);
}

TEST(TextScreen, AModemReplyIsAnItemWhoseLineEndsMoveTheCursor) {
    TextScreen s;
    s.locate(4, 75);
    // Six columns are left at column 75, so the reply starts on row 5. Its opening CR LF leaves
    // that row empty and puts "0" on row 6.
    s.printReply("\r\n0\r\nCONNECT");  // does not fit the rest of row 4
    EXPECT_EQ(trimmed(s, 4), "");
    EXPECT_EQ(trimmed(s, 6), "0");
    EXPECT_EQ(trimmed(s, 7), "CONNECT");
    s.printReply("\x1b[2J");
    EXPECT_EQ(s.cell(7, 8).ch, 0x1B) << "other bytes stay glyphs";
}

TEST(TextScreen, ScreenChannelDrawsOtherControlBytesAsCharacters) {
    TextScreen s;
    // The length is given because the text ends in a NUL, which a plain C string would lose. Seven
    // bytes fill seven cells; the tab takes one like the others.
    s.channelWrite(std::string("\x1b[2J\x07\t\x00", 7));
    EXPECT_EQ(s.cell(1, 1).ch, 0x1B);
    EXPECT_EQ(s.rowText(1, 2, 4), "[2J");
    EXPECT_EQ(s.cell(1, 5).ch, 0x07);
    EXPECT_EQ(s.cell(1, 6).ch, '\t');
    EXPECT_EQ(s.cell(1, 7).ch, 0x00);
    EXPECT_EQ(s.col(), 8);
}

TEST(TextScreen, ScreenChannelScrollsAndWraps) {
    TextScreen s;
    s.locate(25, 1);
    s.print("last");
    s.locate(25, 1);
    s.channelWrite("\n");
    EXPECT_EQ(trimmed(s, 24), "last");
    EXPECT_EQ(s.row(), 25);

    s.locate(10, 79);
    s.channelWrite("abc");  // no fit rule on the channel: byte after byte, wrapping
    EXPECT_EQ(s.rowText(10, 79, 80), "ab");
    EXPECT_EQ(s.cell(11, 1).ch, 'c');
}

TEST(TextScreen, ColoursApplyToLaterOutput) {
    struct Case {
        int fg, bg;
        int cellFg, cellBg;
    };
    // The foreground is kept whole from 0 to 31, while the background keeps its low three bits: 15
    // becomes 7, 8 becomes 0 and 12 becomes 4.
    for (const Case& k : {Case{7, 0, 7, 0}, Case{10, 0, 10, 0}, Case{0, 7, 0, 7}, Case{0, 15, 0, 7}, Case{11, 8, 11, 0},
                          Case{30, 0, 30, 0}, Case{16, 12, 16, 4}, Case{31, 7, 31, 7}}) {
        TextScreen s;
        s.color(k.fg, k.bg);
        s.print("Q");
        EXPECT_EQ(s.cell(1, 1), (Cell{'Q', static_cast<std::uint8_t>(k.cellFg), static_cast<std::uint8_t>(k.cellBg)}))
            << "color " << k.fg << "," << k.bg;
        EXPECT_EQ(s.foreground(), k.cellFg);
        EXPECT_EQ(s.background(), k.cellBg);
    }
}

TEST(TextScreen, EachCellKeepsTheColoursItWasWrittenIn) {
    TextScreen s;
    s.color(14, 1);
    s.print("A");
    s.color(30, 0);  // blinking yellow
    s.print("B");
    s.color(0, 7);
    s.channelWrite("C");
    EXPECT_EQ(s.cell(1, 1), (Cell{'A', 14, 1}));
    EXPECT_EQ(s.cell(1, 2), (Cell{'B', 30, 0}));
    EXPECT_EQ(s.cell(1, 3), (Cell{'C', 0, 7}));
    // A cell not yet written keeps the starting colours; color alone repaints nothing.
    EXPECT_EQ(s.cell(1, 4), (Cell{' ', 7, 0}));
}

TEST(TextScreen, LocateKeepsTheCursorOnTheScreen) {
    TextScreen s;
    s.locate(25, 80);
    EXPECT_EQ(s.row(), 25);
    EXPECT_EQ(s.col(), 80);
    // Values out of range are pulled to the nearest edge, not refused: 0 becomes 1, and 99 becomes
    // 25 for the row and 80 for the column.
    s.locate(0, 0);
    EXPECT_EQ(s.row(), 1);
    EXPECT_EQ(s.col(), 1);
    s.locate(99, 99);
    EXPECT_EQ(s.row(), 25);
    EXPECT_EQ(s.col(), 80);
}

TEST(TextScreen, BeepsAreCounted) {
    TextScreen s;
    EXPECT_EQ(s.beeps(), 0u);
    s.beep();
    s.beep();
    EXPECT_EQ(s.beeps(), 2u);
}

TEST(TextScreen, HighBytesAreStoredAsTheyAre) {
    TextScreen s;
    // Six bytes take six columns and come back unchanged; the model does no conversion to UTF-8.
    s.print("\xC9\xCD\xBB\xAF\xAE\x11");
    EXPECT_EQ(s.rowText(1, 1, 6), "\xC9\xCD\xBB\xAF\xAE\x11");
}

}  // namespace
}  // namespace zv
