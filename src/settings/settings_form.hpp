#pragma once
#include <string>

#include "platform/services.hpp"
#include "settings/settings_values.hpp"
#include "ui/menu_state.hpp"

namespace zv {

// The SETTINGS form: edits entries 1..8 and, on ESC, stores and saves them.
void settingsForm(Services& sys, MenuState& menu, SettingsValues& values, const std::string& configFile);

}  // namespace zv
