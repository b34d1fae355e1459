#pragma once
#include "platform/clock.hpp"
#include "platform/keyboard.hpp"
#include "platform/text_screen.hpp"
#include "ui/menu_state.hpp"

namespace zv {

// Draws and runs one menu bar, form or prompt; results are left in the state.
void menuBox(MenuState& menu, TextScreen& screen, Keyboard& keyboard, Clock& clock);

}  // namespace zv
