#pragma once
#include "platform/services.hpp"
#include "settings/derived_settings.hpp"
#include "settings/settings_values.hpp"
#include "ui/menu_state.hpp"

namespace zv {

// The DIALER entry of the main menu: the user's dialing directory.
void dialer(Services& sys, MenuState& menu, const SettingsValues& values, const DerivedSettings& derived);

}  // namespace zv
