#pragma once
// The real screen and keyboard: draws the TextScreen on the terminal the program
// runs in and reads its keys.
//
// Output goes through ncursesw (it knows each terminal's control sequences and
// sends the fewest bytes). Input is read from the terminal as raw bytes and
// decoded by KeyDecoder, with ncurses' keypad mode off: ncurses would recognise
// only the sequences terminfo lists for the current TERM, with its own ESC delay,
// whereas the decoder knows the xterm, rxvt and Linux console sequences at once,
// decides the lone ESC by its own short timeout, and is tested from one table.
#include <array>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.hpp"
#include "platform/terminal/keyboard.hpp"
#include "platform/terminal/text_screen.hpp"
#include "platform/terminal/wake_sources.hpp"

struct screen;  // ncurses' SCREEN

namespace zv {

class Terminal : public Keyboard {
public:
    // Enters full-screen mode: raw keys (Ctrl-C is key 3, never a signal), no echo,
    // colours. Throws std::runtime_error when standard input or output is not a
    // terminal, or the terminal type is unknown.
    explicit Terminal(TextScreen& screen);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Draws the cells that changed since the last draw, rings the beeps made since
    // then and shows the cursor at the screen's cursor. A screen at rest costs
    // nothing and writes nothing.
    void present();
    // present(), then the next key, waiting at most 10 ms for one. Keys typed while
    // the program was busy wait in the terminal's input buffer and come in order.
    std::string poll() override;
    // present(), then the next key, blocking until one arrives, a wake source has
    // input, or `seconds` have passed. A window resize redraws meanwhile. Keys typed
    // while the window is too small for the screen are dropped: they would act on a
    // screen the user cannot see.
    std::string waitKey(double seconds) override;
    void addWakeSource(int fd) override;
    void removeWakeSource(int fd) override;
    // Restores the terminal as it was (idempotent). Also done on every way out of
    // the program: normal exit, a terminating signal, std::terminate.
    void leave();

private:
    void fitToWindow();
    void showSizeNotice();
    void drawCell(int row, int col, const Cell& cell);
    short colourPair(short fg, short bg);
    void ringBeeps();
    // Waits until input arrives or the time comes, and hands what arrived to the
    // decoder; true when a wake source has input.
    bool waitForInput(KeyDecoder::Time until);
    std::string nextKey(KeyDecoder::Time now);
    [[noreturn]] void hungUp();

    TextScreen& screen_;
    KeyDecoder decoder_;
    ::screen* ncurses_ = nullptr;
    bool active_ = false;

    // What the terminal shows now, to send only what changed.
    std::array<std::array<Cell, TextScreen::Cols>, TextScreen::Rows> shown_{};
    bool shownValid_ = false;
    int cursorRow_ = 0, cursorCol_ = 0;
    unsigned beepsRung_ = 0;
    bool tooSmall_ = false;
    bool cursorShown_ = true;
    unsigned long presented_ = 0;  // the screen's revision shown
    bool utf8_ = true;             // the locale's character set is UTF-8
    WakeSources wakeSources_;

    int colours_ = 0;                                 // 16, 8 or 0 (monochrome)
    std::array<short, std::size_t{16} * 8> pairs_{};  // colour pair of (fg, bg); 0 not made yet, -1 none left
    short nextPair_ = 1;
};

}  // namespace zv
