#pragma once
// Upper case for the letters a to z only: keys, names and dial strings are
// compared in ASCII, whatever character set the locale has.
#include <string>

namespace zv {

inline char upperCaseLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string upperCased(std::string text) {
    for (char& c : text) c = upperCaseLetter(c);
    return text;
}

}  // namespace zv
