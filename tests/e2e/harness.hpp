#pragma once
// End-to-end harness: runs a program on a pseudo-terminal of 80x25 behind libvterm,
// types keys through libvterm's keyboard encoder (so the program's keypad mode is
// honoured) and reads back what a user would see: each cell's glyph, colours
// (as DOS colour numbers) and blink.
//
//   E2E s;                                        // build/zadovazi, no arguments
//   ASSERT_TRUE(s.waitForText("PHONE CALL NOTIFICATION SYSTEM"));
//   s.type("x");
//   ASSERT_TRUE(s.waitForText(1, 1, "ACTIVATE"));
//   EXPECT_EQ(s.cell(1, 1).fg, 10);
//   s.key(VTERM_KEY_RIGHT);
//   EXPECT_EQ(s.waitExit(), 0);
//
// The only waiting is in the wait* calls: they read the terminal until the
// condition holds, returning at once when it does, and fail after the timeout
// (or as soon as the program has ended without the condition holding). Wait for
// what the program draws last: a screen may arrive in several writes.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/background_program.hpp"
#include "fakes/temp_folder.hpp"

namespace zv::e2e {

using Env = std::map<std::string, std::string>;
using test::BackgroundProgram;
using test::DefaultWait;
using test::Millis;

// The DOS colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8..15 the bright ones) of an ANSI palette index 0..15,
// and back. -1 for anything else.
int dosColour(int ansiIndex);
int ansiColour(int dosColour);

// One cell as the user sees it.
struct ScreenCell {
    std::string glyph = " ";  // UTF-8; an empty cell is " "
    char32_t code = U' ';
    int fg = 7;  // DOS colour numbers as shown (reverse video applied);
    int bg = 0;  // the terminal's default colours count as 7 and 0; -1 other
    bool blink = false;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
};

struct Position {
    int row = 0, col = 0;  // 1-based
    bool operator==(const Position&) const = default;
};

// A fresh temporary folder for one program run, removed with everything in it at the end.
class WorkingFolder : public test::TempFolder {
public:
    WorkingFolder() : TempFolder("zadovazi-e2e-") {}
};

struct Launch {
    std::string program = ZADOVAZI_BINARY;
    std::vector<std::string> args{};  // after the program name
    // Added to the environment. Every run gets TERM=xterm-256color, LANG=C.UTF-8 and
    // ZADOVAZI_COM1..4 naming paths that do not exist, unless named here.
    Env env{};
    // Files put in the working folder before the program starts.
    std::map<std::string, std::string> files{};
    int rows = 25, cols = 80;
    // false: the test calls start() itself, after preparing the folder.
    bool start = true;
};

class E2E {
public:
    explicit E2E(const Launch& launch = {});
    E2E(std::vector<std::string> args, Env env);
    ~E2E();
    E2E(const E2E&) = delete;
    E2E& operator=(const E2E&) = delete;

    // The program's own working folder, fresh for each session.
    WorkingFolder& folder() { return folder_; }
    void start();

    // ---- waiting (the only calls that wait)
    // Text (UTF-8) shown at row, col.
    ::testing::AssertionResult waitForText(int row, int col, std::string_view text, Millis timeout = DefaultWait);
    // Text shown anywhere on the screen (within one row).
    ::testing::AssertionResult waitForText(std::string_view text, Millis timeout = DefaultWait);
    // Text no longer shown anywhere.
    ::testing::AssertionResult waitForTextGone(std::string_view text, Millis timeout = DefaultWait);
    // Any condition on the screen; `what` names it in the failure message.
    ::testing::AssertionResult waitUntil(const std::function<bool()>& done, std::string_view what,
                                         Millis timeout = DefaultWait);
    // The program's exit status: its exit code, or 128 + the signal that ended it.
    // nullopt when it is still running after the timeout.
    std::optional<int> waitExit(Millis timeout = DefaultWait);

    // ---- keys, through libvterm's encoder
    void key(VTermKey k, VTermModifier mod = VTERM_MOD_NONE);
    void functionKey(int n, VTermModifier mod = VTERM_MOD_NONE);  // F1..F12
    void enter() { key(VTERM_KEY_ENTER); }
    void escape() { key(VTERM_KEY_ESCAPE); }
    void backspace() { key(VTERM_KEY_BACKSPACE); }
    void ctrl(char letter);            // ctrl('c') sends Ctrl-C
    void type(std::string_view utf8);  // each character typed as a key
    // Bytes straight to the program's terminal, bypassing the encoder.
    void sendRaw(std::string_view bytes);

    // ---- the screen (reads what has arrived so far, without waiting)
    ScreenCell cell(int row, int col);
    // The row's glyphs as UTF-8, all columns.
    std::string row(int row);
    // count cells from row, col as UTF-8.
    std::string text(int row, int col, int count);
    std::optional<Position> find(std::string_view text);
    // Every row, trailing blanks cut, joined with newlines (for failure messages).
    std::string screenText();
    Position cursor();
    bool cursorVisible() const { return cursorVisible_; }
    bool altScreen() const { return altScreen_; }
    unsigned bells() const { return bells_; }
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // ---- the program
    bool running();
    pid_t pid() const { return pid_; }
    void signal(int sig);
    // Changes the terminal's size as a window manager would (the program gets SIGWINCH).
    void resize(int rows, int cols);
    // Every byte the program wrote to its terminal so far.
    const std::string& output() const { return raw_; }
    // The bytes written after the program last left the alternate (full-screen)
    // screen, e.g. an exit banner; "" when it never left it. After the exit the
    // normal screen itself is readable with row() and screenText() as usual.
    std::string normalScreenOutput() const;
    // The same with the terminal's control sequences taken out and line ends as "\n".
    std::string normalScreenText() const;
    // Reads whatever the program has written, without waiting.
    void pump();

private:
    friend struct VTermCallbacks;
    bool readOnce(int timeoutMs);
    void flushToProgram();
    void reap();
    std::string describe() const;

    Launch launch_;
    WorkingFolder folder_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int rows_, cols_;
    int master_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
    bool hangup_ = false;  // the program's side of the terminal has closed
    std::string raw_;
    std::string toProgram_;
    bool altScreen_ = false;
    bool cursorVisible_ = true;
    unsigned bells_ = 0;
};

}  // namespace zv::e2e
