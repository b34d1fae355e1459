#pragma once
#include <array>
#include <string>

namespace zv {

// The CALLS RECEIVED list: 15 slots (element 0 unused) and the calls counted since
// start-up.
struct CallList {
    std::array<std::string, 16> slots{};
    long callCount = 0;
};

}  // namespace zv
