#pragma once
// The LOG item of the main menu: a small bar menu with LIST and PURGE.
#include <string>

#include "platform/services.hpp"
#include "ui/menu_state.hpp"

namespace zv {

inline constexpr const char* LogMenuTitle = "  LOG  ";
inline constexpr int LogMenuList = 1;

// Runs the LOG menu on the named log file until ESC, or until a PURGE ends.
// Always returns to the main menu, which redraws itself; MenuState slot 1 then
// holds the LOG menu's last item (1 LIST, 2 PURGE).
void callLog(Services& sys, MenuState& menu, const std::string& logFileName);

}  // namespace zv
