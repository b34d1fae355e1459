#pragma once
// The settings texts, one for each of the settings file's 20 lines.
//
// How this works: the file is read line by line into SettingsValues and written
// back the same way, so every line keeps its place. The lines that mean something
// to the program are named by Setting, in the order of the file (and of the
// SETTINGS form, which edits them); the lines after them are carried through the
// file unchanged. A text is found by its Setting, or by its line number (1..20)
// where the file is read or written as a whole.
#include <array>
#include <cstddef>
#include <string>

namespace zv {

inline constexpr int ConfigLineCount = 20;

// The settings, each by the line of the file that holds it.
enum class Setting : int {
    ComPort = 1,     // the COM port, 1 to 4
    InitString,      // the modem initialization string
    RingCount,       // rings before a call counts
    CallWait,        // seconds before the pager is called
    PhoneType,       // T for tone dialing, anything else pulse
    PagerNumber,     // the pager's phone number
    LogFileName,     // the call log
    DialerFileName,  // the DIALER's list
};

// The line of the file that holds a setting.
constexpr int lineOf(Setting setting) { return static_cast<int>(setting); }

// The settings the form edits: ComPort to DialerFileName.
inline constexpr int FormSettingCount = lineOf(Setting::DialerFileName);

// Element n is line n of the file (element 0 unused).
using SettingsLines = std::array<std::string, ConfigLineCount + 1>;

struct SettingsValues : SettingsLines {
    using SettingsLines::operator[];
    std::string& operator[](Setting setting) { return (*this)[static_cast<std::size_t>(lineOf(setting))]; }
    const std::string& operator[](Setting setting) const { return (*this)[static_cast<std::size_t>(lineOf(setting))]; }
};

}  // namespace zv
