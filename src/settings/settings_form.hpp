#pragma once
// The SETTINGS form, drawn from the field table and edited through MenuBox.
#include <string>

#include "platform/services.hpp"
#include "settings/settings_values.hpp"
#include "ui/menu_state.hpp"

namespace zv {

// The SETTINGS form: edits the settings from ComPort to DialerFileName and, on
// ESC, stores them and saves the settings file.
void settingsForm(Services& sys, MenuState& menu, SettingsValues& values, const std::string& configFile);

}  // namespace zv
