#pragma once
// The 25x80 colour text screen as the program sees it: cells of a code page 437
// byte and a colour attribute, a cursor and the current colours. Pure code; a
// terminal backend draws it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/colour.hpp"

namespace zv {

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t fg = 7;  // 0..15, plus 16 for blink
    std::uint8_t bg = 0;  // 0..7
    bool operator==(const Cell&) const = default;
};

class TextScreen {
public:
    static constexpr int Rows = 25;
    static constexpr int Cols = 80;

    TextScreen();

    // All cells blank in the current colours, cursor at row 1, column 1.
    void clear();
    void locate(int row, int col);
    // Foreground 0..15 (16 added for blink), background 0..15 (8..15 show as less 8).
    void color(int fg, int bg);
    void color(colour::Role role) { color(role.fg, role.bg); }

    // Prints an item under the fit rule: an item that does not fit the rest of the
    // line starts on the next line unless the cursor is in column 1.
    void print(std::string_view text);
    // Prints and ends the line.
    void printLine(std::string_view text = {});
    // A number: sign position, digits, one trailing blank, under the fit rule.
    void printNumber(long value);
    // Ends the current line: cursor to column 1 of the next row, scrolling past row 25.
    void newLine();
    void beep();
    // Whether the terminal shows its cursor at the screen's cursor. Screens where
    // something else marks where typing goes (menus, forms) hide it.
    void showCursor(bool shown);

    // Text the modem sent, printed as an item under the fit rule; its CR and LF end
    // the line as on the screen channel, every other byte is drawn as its glyph.
    void printReply(std::string_view bytes);
    // The "SCRN:" output channel: each byte at the cursor; CR and LF move to the
    // following line (once for a CR LF pair), BS steps back.
    void channelWrite(std::string_view bytes);

    int row() const { return row_; }
    int col() const { return col_; }
    int foreground() const { return fg_; }
    int background() const { return bg_; }
    const Cell& cell(int row, int col) const { return cells_[row - 1][col - 1]; }
    // The characters of one row, columns from..to (1-based, inclusive).
    std::string rowText(int row, int from = 1, int to = Cols) const;
    unsigned beeps() const { return beeps_; }
    bool cursorShown() const { return cursorShown_; }
    // Changes with every change of a cell, the cursor or the beeps: a terminal that
    // has shown this revision has nothing to do.
    unsigned long revision() const { return revision_; }

private:
    void put(std::uint8_t ch);
    void scroll();

    std::array<std::array<Cell, Cols>, Rows> cells_{};
    int row_ = 1, col_ = 1;
    std::uint8_t fg_ = 7, bg_ = 0;
    unsigned beeps_ = 0;
    bool channelAfterCr_ = false;
    bool cursorShown_ = true;
    unsigned long revision_ = 0;
};

// A number as the screen prints it: " 3 ", "-12 ".
std::string numberText(long value);
// A number as stored text: sign position and digits, no trailing blank: " 3".
std::string numberStored(long value);

}  // namespace zv
