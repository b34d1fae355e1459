#pragma once
// Settings files as tests write them: the file's 20 lines, each ended by CR LF,
// from settings named by their `Setting`, or from the first entries in the file's
// order (a test of the file's own layout, or one that only needs the port).
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_values.hpp"

namespace zv::test {

// The settings named, every other line empty.
inline SettingsValues settingsWith(std::initializer_list<std::pair<Setting, std::string>> named) {
    SettingsValues values{};
    for (const auto& [setting, text] : named) values[setting] = text;
    return values;
}

// The file that holds the values: lines 1 to 20.
inline std::string configTextOf(const SettingsValues& values) {
    std::string text;
    for (std::size_t n = 1; n <= ConfigLineCount; ++n) text += values[n] + "\r\n";
    return text;
}

// A file of 20 lines with the given first entries.
inline std::string configText(const std::vector<std::string>& entries) {
    std::string text;
    for (std::size_t n = 0; n < ConfigLineCount; ++n) text += (n < entries.size() ? entries[n] : "") + "\r\n";
    return text;
}

}  // namespace zv::test
