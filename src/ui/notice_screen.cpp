/*
 * Draws a whole-screen message and then blocks in waitForAnyKey, which also serves prompts that
 * have written their own text.
 */
#include "ui/notice_screen.hpp"

namespace zv {

void noticeScreen(Services& sys, std::string_view headline, std::string_view advice) {
    TextScreen& screen = sys.screen;
    screen.color(colour::Normal);
    screen.clear();
    // Without this test an empty headline would still print a line and push the advice down one
    // row.
    if (!headline.empty()) {
        screen.color(colour::Highlight);
        screen.printLine(headline);
        screen.color(colour::Normal);
    }
    screen.printLine(advice);
    screen.printLine();
    screen.printLine("Press any key to return to the menu...");
    waitForAnyKey(sys);
}

std::string waitForAnyKey(Services& sys) {
    sys.screen.showCursor(true);
    return waitForKey(sys.keyboard);
}

}  // namespace zv
