#pragma once
// MenuBox: every menu bar, input form and one-field prompt of the program.
//
// How this works: the caller fills MenuState (the items, their help, the style,
// the slot whose last highlight to start on) and calls menuBox. It draws the frame
// on rows 1 to 3 and the items, then reads keys until one ends the call: Enter,
// ESC, a menu item's first letter, or a function, paging or editing key the style
// does not move with. The arrows move between the items (left and right in a bar,
// up and down in a form); typed keys go to the field editor on a field. The
// ending key and the item it ended on are left in MenuState; the date on row 25
// is shown again while the keys are awaited.
#include "platform/clock.hpp"
#include "platform/keyboard.hpp"
#include "platform/text_screen.hpp"
#include "ui/menu_state.hpp"

namespace zv {

// Draws and runs one menu bar, form or prompt; results are left in the state.
void menuBox(MenuState& menu, TextScreen& screen, Keyboard& keyboard, Clock& clock);

}  // namespace zv
