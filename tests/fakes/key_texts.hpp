#pragma once
// The texts of the keys tests press most, as the keyboard hands them to the program.
#include <string>

#include "platform/terminal/keyboard.hpp"

namespace zv::test {

inline const std::string Esc = "\x1b";
inline const std::string Enter = "\r";
inline const std::string Backspace = "\b";
inline const std::string Right = key::extended(key::Right);
inline const std::string Ins = key::extended(key::Ins);

}  // namespace zv::test
