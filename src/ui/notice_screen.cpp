#include "ui/notice_screen.hpp"

namespace zv {

void noticeScreen(Services& sys, std::string_view headline, std::string_view advice) {
    TextScreen& screen = sys.screen;
    screen.color(7, 0);
    screen.clear();
    if (!headline.empty()) {
        screen.color(0, 7);
        screen.printLine(headline);
        screen.color(7, 0);
    }
    screen.printLine(advice);
    screen.printLine();
    screen.printLine("Press any key to return to the menu...");
    waitForKey(sys.keyboard);
}

}  // namespace zv
