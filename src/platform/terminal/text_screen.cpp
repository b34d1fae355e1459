/*
 * Turns printed text and modem bytes into a grid of coloured cells with a cursor. Text goes
 * through put, which stores one byte in the current colours and advances the cursor; the print
 * functions decide beforehand whether to start a new line, and channelWrite handles control bytes
 * itself. Changes to the picture raise the revision, which tells a terminal to redraw.
 */
#include "platform/terminal/text_screen.hpp"

namespace zv {

TextScreen::TextScreen() { clear(); }

void TextScreen::clear() {
    for (auto& r : cells_)
        for (auto& c : r) c = Cell{' ', fg_, bg_};
    row_ = col_ = 1;
    ++revision_;
}

void TextScreen::locate(int row, int col) {
    // Cell access is unchecked, so the cursor must stay on the grid: locate(0, 99) lands on row 1,
    // column 80.
    if (row < 1) row = 1;
    if (row > Rows) row = Rows;
    if (col < 1) col = 1;
    if (col > Cols) col = Cols;
    row_ = row;
    col_ = col;
    ++revision_;
}

void TextScreen::color(int fg, int bg) {
    // The revision stays put, as cells already drawn keep their colours.
    fg_ = static_cast<std::uint8_t>(fg & 31);
    bg_ = static_cast<std::uint8_t>(bg & 7);
}

void TextScreen::scroll() {
    // Copies from the top down, so each row is read before it is overwritten.
    for (int r = 0; r + 1 < Rows; ++r) cells_[r] = cells_[r + 1];
    for (auto& c : cells_[Rows - 1]) c = Cell{' ', fg_, bg_};
}

void TextScreen::newLine() {
    ++revision_;
    col_ = 1;
    if (row_ == Rows)
        scroll();
    else
        ++row_;
}

void TextScreen::put(std::uint8_t ch) {
    cells_[row_ - 1][col_ - 1] = Cell{ch, fg_, bg_};
    ++revision_;
    // Wraps at once, so filling column 80 of row 25 already scrolls.
    if (col_ == Cols)
        newLine();
    else
        ++col_;
}

void TextScreen::print(std::string_view text) {
    // At column 71 ten bytes still fit; eleven start a new line.
    const int left = Cols - col_ + 1;
    if (static_cast<int>(text.size()) > left && col_ != 1) newLine();
    for (char c : text) put(static_cast<std::uint8_t>(c));
}

void TextScreen::printLine(std::string_view text) {
    print(text);
    newLine();
}

void TextScreen::printNumber(long value) { print(numberText(value)); }

void TextScreen::beep() {
    ++beeps_;
    ++revision_;
}

void TextScreen::showCursor(bool shown) {
    if (shown == cursorShown_) return;
    cursorShown_ = shown;
    ++revision_;
}

void TextScreen::channelWrite(std::string_view bytes) {
    for (char c : bytes) {
        // CR and LF each move to the following line; the LF of a CR LF pair moves
        // no further, so a modem's "OK\r\n" and its numeric "0\r" both end their line.
        const bool afterCr = channelAfterCr_;
        // Kept between calls, so a CR LF pair split over two writes still moves one line.
        channelAfterCr_ = c == '\r';
        switch (c) {
        case '\r': newLine(); break;
        case '\n':
            if (!afterCr) newLine();
            break;
        case '\b':
            if (col_ > 1) --col_;
            ++revision_;
            break;
        default: put(static_cast<std::uint8_t>(c)); break;
        }
    }
}

void TextScreen::printReply(std::string_view bytes) {
    const int left = Cols - col_ + 1;
    if (static_cast<int>(bytes.size()) > left && col_ != 1) newLine();
    channelWrite(bytes);
}

std::string TextScreen::rowText(int row, int from, int to) const {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(cells_[row - 1][c - 1].ch);
    return s;
}

std::string numberStored(long value) {
    // The magnitude in unsigned arithmetic: the most negative long has no positive twin.
    const unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // For -12 the unsigned subtraction wraps round to 12.
    return (value < 0 ? "-" : " ") + std::to_string(magnitude);
}

std::string numberText(long value) { return numberStored(value) + " "; }

}  // namespace zv
