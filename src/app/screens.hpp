#pragma once
// The full-screen program's own screens: the title screen, the exit banner and
// the QUIT bar.
#include <string>
#include <vector>

#include "platform/services.hpp"
#include "ui/menu_state.hpp"

namespace zv {

// The title screen, then a key wait.
void titleScreen(Services& sys);
// A failure while the error screen was showing: names it and waits for a key (none
// when the keyboard itself has failed).
void fatalScreen(TextScreen& screen, Keyboard& keyboard, const std::string& text);

// The lines of the exit banner (code page 437).
const std::vector<std::string>& exitBanner();

// Asks "Are you sure you want to leave the program?"; true when YES was chosen.
bool quitConfirm(Services& sys, MenuState& menu);

}  // namespace zv
