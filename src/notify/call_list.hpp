#pragma once
// The calls shown in ACTIVATE's CALLS RECEIVED list, kept for the whole run.
#include <array>
#include <string>

namespace zv {

inline constexpr int CallSlots = 15;

// The CALLS RECEIVED list: slots 1 to CallSlots (element 0 unused) and the calls
// counted since start-up.
struct CallList {
    std::array<std::string, CallSlots + 1> slots{};
    long callCount = 0;
};

}  // namespace zv
