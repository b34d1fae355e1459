#pragma once
// The notice screen: a headline, one line of advice and a key wait, shown where a
// menu function cannot go on (no usable port, a file name not set).
#include <string_view>

#include "platform/services.hpp"

namespace zv {

// A cleared screen with the headline in 0 on 7 (left out when empty), then in 7 on 0
// the advice line, an empty line and "Press any key to return to the menu...";
// returns when a key has been pressed (the key is consumed).
void noticeScreen(Services& sys, std::string_view headline, std::string_view advice);

}  // namespace zv
