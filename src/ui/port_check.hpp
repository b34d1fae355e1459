#pragma once
// The check made before a serial port is used, and the notice screen it shows for a
// port the program cannot use. The ring monitor and the DIALER share both.
#include <cstdint>
#include <string_view>

#include "platform/services.hpp"
#include "platform/terminal/keyboard.hpp"
#include "platform/terminal/text_screen.hpp"

namespace zv {

inline constexpr std::string_view SelectValidPort = "Select SETTINGS on the main menu and select a valid COM PORT";

// The port's UART base address, or 0 after the port-unavailable screen has been
// shown and a key pressed. Ports outside 1 to 4 have no entry in the port table and
// are not looked up at all.
std::uint16_t checkedPortBase(Services& sys, int comPort);

// "COM port n is not available." in 0 on 7, then the advice line, an empty line and
// the key wait, as noticeScreen draws them.
void portUnavailableScreen(TextScreen& screen, Keyboard& keyboard, int comPort,
                           std::string_view advice = SelectValidPort);

}  // namespace zv
