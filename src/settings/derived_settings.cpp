#include "settings/derived_settings.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/blank_text.hpp"

namespace zv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The longest number at the start of a text with its blanks taken out:
// sign, digits, one decimal point, an exponent after E or D. "" when it has no digits.
std::string leadingNumber(const std::string& text) {
    std::string s;
    for (char c : text)
        if (!isBlank(c)) s += c;

    std::string number;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
    bool digits = false;
    while (i < s.size() && isDigit(s[i])) number += s[i++], digits = true;
    if (i < s.size() && s[i] == '.') {
        number += s[i++];
        while (i < s.size() && isDigit(s[i])) number += s[i++], digits = true;
    }
    if (!digits) return "";
    if (i < s.size() && (std::toupper(static_cast<unsigned char>(s[i])) == 'E' ||
                         std::toupper(static_cast<unsigned char>(s[i])) == 'D')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
        bool expDigits = false;
        while (j < s.size() && isDigit(s[j])) exponent += s[j++], expDigits = true;
        if (expDigits) number += exponent;
    }
    return number;
}

}  // namespace

std::int16_t settingsNumber(const std::string& text) {
    std::string number = leadingNumber(text);
    if (number.empty()) return 0;
    double value = std::nearbyint(std::strtod(number.c_str(), nullptr));  // halves to even
    // Outside the 16-bit range the value is held at the nearest end of it.
    if (!(value <= 32767.0)) return 32767;
    if (value < -32768.0) return -32768;
    return static_cast<std::int16_t>(value);
}

DerivedSettings deriveSettings(const SettingsValues& values) {
    DerivedSettings d;
    d.comPort = settingsNumber(values[Setting::ComPort]);
    d.comDevice = "COM" + std::to_string(d.comPort) + ":";
    d.initString = values[Setting::InitString];
    d.ringCount = settingsNumber(values[Setting::RingCount]);
    d.callWait = settingsNumber(values[Setting::CallWait]);
    d.dialPrefix = values[Setting::PhoneType] == "T" ? "ATDT" : "ATDP";
    d.dialCommand = d.dialPrefix + values[Setting::PagerNumber];
    d.logFileName = values[Setting::LogFileName];
    d.dialerFileName = withoutBlanksAround(values[Setting::DialerFileName]);
    return d;
}

}  // namespace zv
