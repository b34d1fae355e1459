#pragma once
// How a key text is read, by MenuBox and by the calls that Ctrl-C cancels: one byte
// for an ordinary key, or code 0 followed by the scan code for an extended key.
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii_case.hpp"
#include "platform/terminal/keyboard.hpp"

namespace zv {

// Upper-cases the letters a to z anywhere in the key text (scan codes included,
// so an extended key with a scan code from 97 to 122 becomes the key 32 lower).
inline std::string upperCaseKey(std::string keyText) { return upperCased(std::move(keyText)); }

// The key code: the code of the key text's last character (0 for no key).
inline int keyCodeOf(const std::string& keyText) {
    return keyText.empty() ? 0 : static_cast<unsigned char>(keyText.back());
}

// A key is ordinary when its first character has the key code itself.
inline bool isOrdinaryKey(const std::string& keyText) {
    return !keyText.empty() && static_cast<unsigned char>(keyText.front()) == keyCodeOf(keyText);
}

// An extended key starts with code 0.
inline bool isExtendedKey(const std::string& keyText) { return !keyText.empty() && keyText.front() == '\0'; }

// True for the key text of Ctrl-C, which cancels a call.
inline bool isCtrlC(std::string_view keyText) { return keyText.size() == 1 && keyText[0] == key::CtrlC; }

}  // namespace zv
