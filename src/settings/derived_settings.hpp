#pragma once
// The values the program works with, derived from the settings texts.
#include <cstdint>
#include <string>

#include "settings/settings_values.hpp"

namespace zv {

// The values the main menu derives from the settings after every selection.
struct DerivedSettings {
    std::int16_t comPort = 0;
    std::string comDevice;
    std::string initString;
    std::int16_t ringCount = 0;
    std::int16_t callWait = 0;
    std::string dialPrefix;
    std::string dialCommand;
    std::string logFileName;
    // The DIALER list, which names the callers it holds: the DIALER FILE NAME setting
    // without the blanks around it, as the DIALER itself opens it.
    std::string dialerFileName;
};

// The numeric value of a settings text, rounded half to even and clamped to 16 bits.
std::int16_t settingsNumber(const std::string& text);
DerivedSettings deriveSettings(const SettingsValues& values);

}  // namespace zv
