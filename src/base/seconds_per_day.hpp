#pragma once
// Seconds in a day, here below every layer: the clock's time of day runs from 0 up
// to it, and a wait with nothing due by the clock is given a day (it is simply
// taken again), in the folders that know the clock and those that do not.
#include <cstdint>

namespace zv {

inline constexpr std::int32_t SecondsPerDay = 86400;

}  // namespace zv
