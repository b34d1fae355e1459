#pragma once
// A call-log line in the columns the DIALER writes: name in 1-30, number in 31-52,
// the date MM-DD-YY in 53-60 (where PURGE reads it), two blanks, the time HH:MM:SS
// in 63-70, two blanks, and from column 73 what the writer adds (the call's
// duration, or the rings of a received call).
#include <string>
#include <string_view>

#include "platform/clock/clock.hpp"

namespace zv {

inline constexpr int LogNameWidth = 30;
inline constexpr int LogNumberWidth = 22;

std::string logLine(std::string_view name, std::string_view number, const LocalTime& start, std::string_view last);

}  // namespace zv
