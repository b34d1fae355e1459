#pragma once
// What a modem's result codes mean.
#include <string>
#include <string_view>

namespace zv {

// The DialResult word for the first character of a numeric result ("" for a
// character that is no result; "RING" for 2): 1 and 5 CONNECT, 3 NO CARRIER,
// 4 ERROR, 6 NO DIALTONE, 7 BUSY.
std::string resultForCode(char first);

// The result a whole reply line stands for: a numeric code by its first character
// as resultForCode reads it, "OK" for 0, or a verbose result (OK, CONNECT with or
// without a speed, RING, NO CARRIER, ERROR, NO DIALTONE, BUSY, NO ANSWER). "" for
// any other line, such as the echo of a command.
std::string resultOfLine(std::string_view line);

}  // namespace zv
