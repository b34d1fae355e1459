#pragma once
// The settings file, read into the settings texts and written back from them.
#include <string>

#include "platform/services.hpp"
#include "settings/settings_values.hpp"

namespace zv {

// The configuration file: one setting per line, 20 lines, CR LF.
std::string configFileName(const std::string& configBaseName);

// Creates the file when missing, then reads up to 20 lines into entries 1..20.
void loadConfig(Services& sys, const std::string& fileName, SettingsValues& values);
// The same with no screen: the files and the error trap alone.
void loadConfig(Files& files, ErrorTrap& trap, const std::string& fileName, SettingsValues& values);

// Writes entries 1..20. The old file is replaced in one step only when the new one
// is safely on disk, so a failed save never loses it.
void saveConfig(Services& sys, const std::string& fileName, const SettingsValues& values);

}  // namespace zv
