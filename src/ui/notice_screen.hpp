#pragma once
// The notice screen: a headline, one line of advice and a key wait, shown where a
// menu function cannot go on (no usable port, a file name not set).
#include <string>
#include <string_view>

#include "platform/terminal/keyboard.hpp"
#include "platform/terminal/text_screen.hpp"

namespace zv {

// A cleared screen with the headline in 0 on 7 (left out when empty), then in 7 on 0
// the advice line, an empty line and "Press any key to return to the menu...";
// returns when a key has been pressed (the key is consumed).
void noticeScreen(TextScreen& screen, Keyboard& keyboard, std::string_view headline, std::string_view advice);

// Waits for any key behind the prompt just written, with the terminal's cursor shown
// there, where the key is awaited: a menu or form before it hid the cursor, its
// highlight showing where the keys went. Returns the key (consumed).
std::string waitForAnyKey(TextScreen& screen, Keyboard& keyboard);

}  // namespace zv
