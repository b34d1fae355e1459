/*
 * Draws a message and blocks until a key comes; noticeScreen ends in the same wait that callers
 * can use alone, and drops the key it returns.
 */
#include "ui/notice_screen.hpp"

namespace zv {

void noticeScreen(TextScreen& screen, Keyboard& keyboard, std::string_view headline, std::string_view advice) {
    screen.color(colour::Normal);
    screen.clear();
    if (!headline.empty()) {
        screen.color(colour::Highlight);
        screen.printLine(headline);
        // Without this the advice and the prompt would be highlighted too.
        screen.color(colour::Normal);
    }
    screen.printLine(advice);
    screen.printLine();
    screen.printLine("Press any key to return to the menu...");
    waitForAnyKey(screen, keyboard);
}

std::string waitForAnyKey(TextScreen& screen, Keyboard& keyboard) {
    screen.showCursor(true);
    return waitForKey(keyboard);
}

}  // namespace zv
