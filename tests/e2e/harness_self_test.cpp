// The harness itself, against tiny shell programs: what it reads back from the
// terminal and what its keys send, so that a failing end-to-end test points at
// the program and not at the harness.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"

namespace zv::e2e {
namespace {

// Runs the script through sh -c with the default terminal size and environment. The terminal
// closes when the script ends, so scripts use read to stay alive while a test looks at the screen.
Launch shell(const std::string& script) {
    Launch l;
    l.program = "/bin/sh";
    l.args = {"-c", script};
    return l;
}

TEST(Harness, DosColourOrder) {
    // ANSI red is DOS 4, blue DOS 1, yellow DOS 6 (brown); the bright half keeps its 8.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int ansi = 0; ansi < 16; ++ansi) {
        EXPECT_EQ(dosColour(ansi), expected[ansi]) << ansi;
        // Mapping twice must give back the start, for example 1 to 4 to 1.
        EXPECT_EQ(ansiColour(dosColour(ansi)), ansi) << ansi;
    }
    EXPECT_EQ(dosColour(16), -1);
}

TEST(Harness, ReadsGlyphsColoursAndAttributesAndTheScreenAfterFullScreenMode) {
    E2E s(
        shell("printf '\\033[?1049h\\033[2J\\033[3;5H\\033[34;47mA\\033[0;1;91mB\\033[0;5;93;44mC"
              "\\033[0;7;32mD\\033[0m\\342\\225\\224\\302\\273'; read x;"
              "printf '\\033[?1049l\\033[23;0;0t\\033]0;t\\007bye\\n'; exit 3"));
    ASSERT_TRUE(s.waitForText(3, 5, "ABCD╔»"));
    EXPECT_TRUE(s.altScreen());
    // The cells are copied while the script waits in read, before it leaves full-screen mode.
    ScreenCell a = s.cell(3, 5), b = s.cell(3, 6), c = s.cell(3, 7), d = s.cell(3, 8), box = s.cell(3, 9);
    EXPECT_EQ(a.fg, 1);
    EXPECT_EQ(a.bg, 7);
    EXPECT_FALSE(a.blink);
    // Code 91 is bright red, ANSI 9, which becomes 4 | 8 = 12.
    EXPECT_EQ(b.fg, 12);
    EXPECT_TRUE(b.bold);
    EXPECT_EQ(c.fg, 14);
    EXPECT_EQ(c.bg, 1);
    EXPECT_TRUE(c.blink);
    EXPECT_TRUE(d.reverse);
    EXPECT_EQ(d.fg, 0) << "reverse video shows the background colour in front";
    EXPECT_EQ(d.bg, 2);
    EXPECT_EQ(box.glyph, "╔");
    EXPECT_EQ(box.code, U'\u2554');
    EXPECT_EQ(box.fg, 7);
    EXPECT_EQ(box.bg, 0);
    EXPECT_EQ(s.cell(1, 1).glyph, " ");

    s.type("x\n");
    EXPECT_EQ(s.waitExit(), 3);
    EXPECT_FALSE(s.altScreen());
    EXPECT_EQ(s.normalScreenOutput(),
              "\x1b[23;0;0t\x1b]0;t\x07"
              "bye\r\n");
    EXPECT_EQ(s.normalScreenText(), "bye\n");
    EXPECT_TRUE(s.find("bye").has_value());
    // The normal screen is back, so the full-screen letters are gone.
    EXPECT_FALSE(s.find("ABCD").has_value());
}

// What each key sends, read back by the program in raw mode.
TEST(Harness, KeysGoThroughTheEncoderAndHonourKeypadMode) {
    // Each expected string holds 18 bytes, the number od is told to read. The two cases differ
    // only in the Up key, ESC [ A against ESC O A.
    struct Case {
        const char* what;
        const char* modes;  // escape sequences the program sends first
        const char* expected;
    };
    for (const Case& k : {Case{"cursor keys normal", "", "1b 5b 41 1b 4f 50 1b 5b 31 35 7e 0d 7f 1b 03 61 c3 a9"},
                          Case{"cursor keys application",
                               "\\033[?1h\\033=", "1b 4f 41 1b 4f 50 1b 5b 31 35 7e 0d 7f 1b 03 61 c3 a9"}}) {
        // Raw mode lets Enter arrive as 0d and Ctrl-C as 03 instead of a signal. A width of 64
        // keeps the 18 bytes on one line of 54 columns. If a key sent too few bytes, od would go
        // on waiting and DONE would not appear.
        E2E s(shell(std::string("stty raw -echo; printf '") + k.modes +
                    "READY'; od -An -tx1 -v -w64 -N 18; printf DONE; read x"));
        // READY follows the mode sequences, so once it shows the encoder has seen them.
        ASSERT_TRUE(s.waitForText(1, 1, "READY")) << k.what;
        s.key(VTERM_KEY_UP);
        s.functionKey(1);
        s.functionKey(5);
        s.enter();
        s.backspace();
        s.escape();
        s.ctrl('c');
        s.type("aé");
        ASSERT_TRUE(s.waitForText("DONE")) << k.what;
        EXPECT_NE(s.screenText().find(k.expected), std::string::npos) << k.what << "\n" << s.screenText();
    }
}

TEST(Harness, ExitStatusOfASignalledProgramAndAFailedWait) {
    E2E s(shell("printf 'up'; kill -TERM $$"));
    EXPECT_EQ(s.waitExit(), 128 + 15);
    // The exit is already known, so this fails at once instead of using up the timeout.
    auto result = s.waitForText("never shown");
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("program ended"), std::string::npos) << result.message();
}

TEST(Harness, EnvironmentAndWorkingFolder) {
    Launch l = shell(
        "printf \"$TERM $LANG [$ZADOVAZI_COM1] [$ZADOVAZI_COM2] $(stty size) \"; cat IN.TXT;"
        " printf out > OUT.TXT; read x");
    // Replaces one default and leaves ZADOVAZI_COM1 alone, so the line printed shows both the
    // override and the default.
    l.env = {{"ZADOVAZI_COM2", "/dev/pts/x"}};
    l.files = {{"IN.TXT", "hello"}};
    E2E s(l);
    ASSERT_TRUE(
        s.waitForText(1, 1, "xterm-256color C.UTF-8 [/nonexistent/zadovazi-e2e/com1] [/dev/pts/x] 25 80 hello"));
    // The script writes this file after printing hello, so seeing the text does not yet prove that
    // the file is there.
    EXPECT_TRUE(s.waitUntil([&] { return s.folder().read("OUT.TXT") == "out"; }, "OUT.TXT"));
}

TEST(Harness, BackgroundProgramOutput) {
    WorkingFolder dir;
    // exec puts sleep in the shell's place under the same process number, so the helper is still
    // running after its output. The pwd line must come first to show it started in the given
    // folder.
    BackgroundProgram helper("/bin/sh", {"-c", "pwd; echo 'LINK: /dev/pts/99'; exec sleep 30"}, dir.path());
    ASSERT_TRUE(helper.waitForOutput("LINK: "));
    EXPECT_EQ(helper.lineAfter("LINK: "), "/dev/pts/99");
    EXPECT_EQ(helper.output().find(dir.path().string()), 0u) << helper.output();
    EXPECT_TRUE(helper.running());
}

}  // namespace
}  // namespace zv::e2e
