#pragma once
// The values that live for the whole run.
#include <string>

#include "notify/call_list.hpp"
#include "platform/screen_widths.hpp"
#include "settings/derived_settings.hpp"
#include "settings/settings_values.hpp"
#include "ui/menu_state.hpp"

namespace zv {

struct ProgramState {
    std::string configBaseName;
    std::string blankLine = blanks(width::BlankLine);
    SettingsValues settings{};
    DerivedSettings derived;
    CallList calls;
    MenuState menu;
};

}  // namespace zv
