#pragma once
// The DIALER: the user's dialing directory, and voice calls placed from it.
//
// How this works: the list is read from the file the DialerFileName setting names
// and shown a page at a time as a MenuBox form. Enter dials the highlighted entry,
// Ins adds one, F2 edits it, Del removes it after a NO/YES bar, PgUp and PgDn turn
// the page; every change is saved at once. ESC returns to the main menu.
#include "platform/services.hpp"
#include "settings/derived_settings.hpp"
#include "settings/settings_values.hpp"
#include "ui/menu_state.hpp"

namespace zv {

// The DIALER entry of the main menu: the user's dialing directory.
void dialer(Services& sys, MenuState& menu, const SettingsValues& values, const DerivedSettings& derived);

}  // namespace zv
