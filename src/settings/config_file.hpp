#pragma once
// The settings file, read into the settings texts and written back from them.
#include <string>

#include "base/error_trap.hpp"
#include "platform/files/files.hpp"
#include "settings/settings_values.hpp"

namespace zv {

// The configuration file: one setting per line, 20 lines, CR LF.
std::string configFileName(const std::string& configBaseName);

// Creates the file when missing, then reads up to 20 lines into entries 1..20.
void loadConfig(Files& files, ErrorTrap& trap, const std::string& fileName, SettingsValues& values);

// Writes entries 1..20. The old file is replaced in one step only when the new one
// is safely on disk, so a failed save never loses it.
void saveConfig(Files& files, ErrorTrap& trap, const std::string& fileName, const SettingsValues& values);

}  // namespace zv
