/*
 * Looks up a COM port's base address and, when there is none, shows a notice that stays until a
 * key is pressed; the caller then gets 0 and must not go on.
 */
#include "notify/port_check.hpp"

#include <string>

namespace zv {

std::uint16_t checkedPortBase(Services& sys, int comPort) {
    std::uint16_t base = 0;
    // Ports outside 1 to 4 skip the lookup: 5 leaves base at 0.
    if (comPort >= 1 && comPort <= 4) base = trapped(sys.trap, [&] { return sys.serial.comBaseAddress(comPort); });
    if (base == 0) portUnavailableScreen(sys, comPort);
    return base;
}

void portUnavailableScreen(Services& sys, int comPort, std::string_view advice) {
    noticeScreen(sys, "COM port" + numberText(comPort) + "is not available.", advice);
}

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
