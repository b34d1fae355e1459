#pragma once
#include <array>
#include <string>

namespace zv {

inline constexpr int ConfigLineCount = 20;

// Settings texts, entries 1..20 (element 0 unused). Entries 1..8 are the settings
// form's fields in order; 9..20 are carried through the file unchanged.
using SettingsValues = std::array<std::string, ConfigLineCount + 1>;

}  // namespace zv
