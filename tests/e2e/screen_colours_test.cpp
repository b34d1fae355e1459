// The text screen drawn on a real terminal through the terminal layer, read back
// through libvterm: glyphs of code page 437, DOS colours, blink, control bytes
// that must stay glyphs, and the keys as the program receives them.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "fakes/thread_sanitizer.hpp"
#include "harness.hpp"

namespace zv::e2e {
namespace {

// Starts the colour demo instead of the main program and compares what the terminal shows with
// what the demo draws. The fixture gives each test a fresh demo and waits for READY on the last
// row, so the fixed picture in rows 1 to 6 can be read at once. Keys are answered on row 10 with a
// running number and their codes, and "q" ends the demo.
Launch demo() {
    Launch l;
    l.program = COLOUR_DEMO_BINARY;
    return l;
}

class ColourDemo : public ::testing::Test {
protected:
    E2E s{demo()};
    // A failed ASSERT here keeps the test body from running, so no test reads a half-drawn screen.
    void SetUp() override { ASSERT_TRUE(s.waitForText(25, 1, "READY")); }
};

TEST_F(ColourDemo, BoxCharactersInTheirColours) {
    ASSERT_TRUE(s.waitForText(1, 1, "╔══╗"));
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(s.cell(1, c).fg, 15) << c;
        EXPECT_EQ(s.cell(1, c).bg, 1) << c;
        EXPECT_FALSE(s.cell(1, c).blink) << c;
    }
    EXPECT_EQ(s.cell(1, 5).glyph, " ");
}

TEST_F(ColourDemo, SixteenForegroundsAndEightBackgrounds) {
    ASSERT_TRUE(s.waitForText(2, 1, "ABCDEFGHIJKLMNOP"));
    // The letter's column is its colour plus one: "A" in column 1 is colour 0, "P" in column 16 is
    // colour 15.
    for (int fg = 0; fg < 16; ++fg) {
        ScreenCell cell = s.cell(2, fg + 1);
        EXPECT_EQ(cell.fg, fg) << "foreground " << fg;
        EXPECT_EQ(cell.bg, 0) << "foreground " << fg;
        EXPECT_FALSE(cell.blink) << "foreground " << fg;
    }
    ASSERT_TRUE(s.waitForText(3, 1, "abcdefghijklmnop"));
    for (int bg = 0; bg < 16; ++bg) {
        ScreenCell cell = s.cell(3, bg + 1);
        EXPECT_EQ(cell.fg, 15) << "background " << bg;
        // A DOS attribute has three bits for the background, so the upper eight repeat the lower:
        // 9 shows as 1, and 8 as 0.
        EXPECT_EQ(cell.bg, bg % 8) << "background " << bg << " shows as " << bg % 8;
    }
}

TEST_F(ColourDemo, BlinkingCells) {
    ASSERT_TRUE(s.waitForText(4, 1, "BLINK R W"));
    // The attribute 30 is 16 for blink plus 14 for yellow, on background 0. The space in column 6
    // and the READY row must stay still, so blinking may not spread to neighbours.
    for (int c = 1; c <= 5; ++c) {
        EXPECT_TRUE(s.cell(4, c).blink) << c;
        EXPECT_EQ(s.cell(4, c).fg, 14) << c;  // 30 is blinking yellow
        EXPECT_EQ(s.cell(4, c).bg, 0) << c;
    }
    EXPECT_FALSE(s.cell(4, 6).blink);
    EXPECT_TRUE(s.cell(4, 7).blink);
    EXPECT_EQ(s.cell(4, 7).fg, 4);
    EXPECT_EQ(s.cell(4, 7).bg, 7);
    EXPECT_TRUE(s.cell(4, 9).blink);
    EXPECT_EQ(s.cell(4, 9).fg, 15);
    EXPECT_EQ(s.cell(4, 9).bg, 1);
    EXPECT_FALSE(s.cell(25, 1).blink);
}

TEST_F(ColourDemo, MenuMarksAndArrow) {
    ASSERT_TRUE(s.waitForText(5, 1, "» MENU « ◄"));
    // The code points are checked as well as the text, because code page 437 numbers these
    // characters differently: byte 0xAF, for one, is U+00BB.
    EXPECT_EQ(s.cell(5, 1).code, U'\u00BB');
    EXPECT_EQ(s.cell(5, 8).code, U'\u00AB');
    EXPECT_EQ(s.cell(5, 10).code, U'\u25C4');
    EXPECT_EQ(s.cell(5, 10).fg, 10);
}

TEST_F(ColourDemo, ControlBytesShowAsGlyphsAndNeverActOnTheTerminal) {
    ASSERT_TRUE(s.waitForText(6, 1, "←[2J←]0;pwned•⌂☺"));
    EXPECT_EQ(s.cell(6, 1).code, U'\u2190');
    // Nothing was cleared and no window title was set by the bytes in the cells.
    EXPECT_TRUE(s.waitForText(1, 1, "╔══╗"));
    // The raw output is searched because a title change would leave no trace in the cells. The
    // bell count covers byte 7, which has to appear as a bullet and not ring.
    EXPECT_EQ(s.output().find("\x1b]0;pwned"), std::string::npos);
    EXPECT_EQ(s.output().find("\x1b[2J\x1b]"), std::string::npos);
    EXPECT_EQ(s.output().find('\x7f'), std::string::npos);
    EXPECT_EQ(s.bells(), 0u);
}

TEST_F(ColourDemo, KeysArriveAsKeyTexts) {
    struct Case {
        const char* what;
        std::function<void(E2E&)> press;
        const char* codes;
    };
    // Keys without a character give two codes, 0 and the DOS scan code, so Up is 0 and 72. The
    // others give a single code, such as 13 for Enter.
    const Case cases[] = {
        {"Up", [](E2E& t) { t.key(VTERM_KEY_UP); }, " 0  72 "},
        {"Left", [](E2E& t) { t.key(VTERM_KEY_LEFT); }, " 0  75 "},
        {"F1", [](E2E& t) { t.functionKey(1); }, " 0  59 "},
        {"F10", [](E2E& t) { t.functionKey(10); }, " 0  68 "},
        {"Home", [](E2E& t) { t.key(VTERM_KEY_HOME); }, " 0  71 "},
        {"PgDn", [](E2E& t) { t.key(VTERM_KEY_PAGEDOWN); }, " 0  81 "},
        {"Del", [](E2E& t) { t.key(VTERM_KEY_DEL); }, " 0  83 "},
        {"Enter", [](E2E& t) { t.enter(); }, " 13 "},
        {"keypad Enter", [](E2E& t) { t.key(VTERM_KEY_KP_ENTER); }, " 13 "},
        {"Backspace", [](E2E& t) { t.backspace(); }, " 8 "},
        {"ESC", [](E2E& t) { t.escape(); }, " 27 "},
        {"Ctrl-C", [](E2E& t) { t.ctrl('c'); }, " 3 "},
        {"Tab", [](E2E& t) { t.key(VTERM_KEY_TAB); }, " 9 "},
        {"letter", [](E2E& t) { t.type("x"); }, " 120 "},
    };
    int n = 0;
    for (const Case& k : cases) {
        k.press(s);
        // The running number tells equal codes apart: Enter is "KEY 8: 13 " and keypad Enter "KEY
        // 9: 13 ". A press that arrived twice or split in two would also put the following numbers
        // out of step.
        std::string expected = "KEY " + std::to_string(++n) + ":" + k.codes;
        ASSERT_TRUE(s.waitForText(10, 1, expected)) << k.what;
    }
    EXPECT_TRUE(s.running()) << "Ctrl-C must not end the program";
}

TEST_F(ColourDemo, BeepRingsTheTerminalBell) {
    s.type("b");
    ASSERT_TRUE(s.waitForText(10, 1, "KEY 1: 98 "));
    // The bell is awaited separately, as it need not arrive together with the key's text.
    EXPECT_TRUE(s.waitUntil([&] { return s.bells() == 1; }, "one bell"));
}

TEST_F(ColourDemo, LeavesFullScreenModeOnExit) {
    EXPECT_TRUE(s.altScreen());
    s.type("q");
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_FALSE(s.altScreen());
    EXPECT_NE(s.normalScreenOutput().find("colour demo done"), std::string::npos) << s.normalScreenOutput();
    EXPECT_TRUE(s.find("colour demo done").has_value()) << s.screenText();
    // READY belongs to the full-screen picture, so finding it now would mean the normal screen was
    // drawn over.
    EXPECT_FALSE(s.find("READY").has_value()) << "the full-screen picture stays behind";
    EXPECT_TRUE(s.cursorVisible());
}

TEST_F(ColourDemo, PutsTheTerminalBackWhenKilled) {
    if (test::UnderThreadSanitizer) GTEST_SKIP() << test::SignalLostUnderThreadSanitizer;
    s.signal(SIGTERM);
    // With SIGTERM as 15 this is 143, the shell's usual status for a program ended by that signal.
    EXPECT_EQ(s.waitExit(), 128 + SIGTERM);
    EXPECT_FALSE(s.altScreen());
    EXPECT_TRUE(s.cursorVisible());
}

}  // namespace
}  // namespace zv::e2e
