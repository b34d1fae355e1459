// A small program for the end-to-end tests: draws cells in several colours, with
// blink, box characters and control bytes, through the text screen and the real
// terminal, then shows the key text of every key pressed until Q.
//
//   row 1   "╔══╗" in 15 on 1
//   row 2   A..P in foregrounds 0..15 on 0
//   row 3   a..p in 15 on backgrounds 0..15 (8..15 show as less 8)
//   row 4   "BLINK" in 30 on 0, "R" in 20 on 7, "W" in 31 on 1
//   row 5   "» MENU «" and "◄" in 10 on 0
//   row 6   the bytes ESC "[2J" ESC "]0;pwned" BEL DEL 01 in 7 on 0, as glyphs
//   row 10  "KEY n:" and the codes of the n-th key
//   row 25  "READY" (drawn last)
// B beeps, Q ends the program, which then prints "colour demo done" on the
// normal screen.
#include <iostream>
#include <string>

#include "platform/terminal/terminal.hpp"
#include "platform/terminal/text_screen.hpp"

int main() {
    using zv::TextScreen;
    TextScreen screen;
    {
        zv::Terminal terminal(screen);

        screen.color(15, 1);
        screen.print("\xC9\xCD\xCD\xBB");

        for (int fg = 0; fg < 16; ++fg) {
            screen.locate(2, fg + 1);
            screen.color(fg, 0);
            screen.print(std::string(1, static_cast<char>('A' + fg)));
        }
        for (int bg = 0; bg < 16; ++bg) {
            screen.locate(3, bg + 1);
            screen.color(15, bg);
            screen.print(std::string(1, static_cast<char>('a' + bg)));
        }

        screen.locate(4, 1);
        screen.color(30, 0);
        screen.print("BLINK");
        screen.locate(4, 7);
        screen.color(16 + 4, 7);
        screen.print("R");
        screen.locate(4, 9);
        screen.color(31, 1);
        screen.print("W");

        screen.color(10, 0);
        screen.locate(5, 1);
        screen.print("\xAF MENU \xAE");
        screen.locate(5, 10);
        screen.print("\x11");

        screen.color(7, 0);
        screen.locate(6, 1);
        screen.print("\x1B[2J\x1B]0;pwned\x07\x7F\x01");

        screen.locate(25, 1);
        screen.print("READY");

        int count = 0;
        for (;;) {
            const std::string key = zv::waitForKey(terminal);
            if (key == "q" || key == "Q") break;
            if (key == "b" || key == "B") screen.beep();
            screen.locate(10, 1);
            screen.print(std::string(79, ' '));
            screen.locate(10, 1);
            screen.print("KEY " + std::to_string(++count) + ":");
            for (unsigned char byte : key) screen.printNumber(byte);
        }
    }
    std::cout << "colour demo done" << std::endl;
    return 0;
}
