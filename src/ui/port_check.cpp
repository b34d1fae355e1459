/*
 * Resolves a port number to its base address through the error trap, falling back to a notice
 * screen.
 */
#include "ui/port_check.hpp"

#include <string>

#include "platform/serial/pc_serial_ports.hpp"
#include "ui/notice_screen.hpp"

namespace zv {

std::uint16_t checkedPortBase(Services& sys, int comPort) {
    std::uint16_t base = 0;
    if (comPort >= 1 && comPort <= 4)
        base = trapped(sys.trap, [&] { return PcSerialPorts(sys.serial).comBaseAddress(comPort); });
    // Port 5, never looked up, and a lookup yielding 0 both end here, so callers only test for 0.
    if (base == 0) portUnavailableScreen(sys.screen, sys.keyboard, comPort);
    return base;
}

void portUnavailableScreen(TextScreen& screen, Keyboard& keyboard, int comPort, std::string_view advice) {
    noticeScreen(screen, keyboard, "COM port" + numberText(comPort) + "is not available.", advice);
}

}  // namespace zv
