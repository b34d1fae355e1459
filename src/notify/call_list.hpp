#pragma once
// The calls shown in ACTIVATE's CALLS RECEIVED list, kept for the whole run.
#include <array>
#include <string>

#include "notify/received_call_log.hpp"

namespace zv {

inline constexpr int CallSlots = 15;

// The CALLS RECEIVED list: slots 1 to CallSlots (element 0 unused) and the calls
// counted since start-up; and the log lines of calls that wait for the call log,
// kept across visits of ACTIVATE until they are in.
struct CallList {
    std::array<std::string, CallSlots + 1> slots{};
    long callCount = 0;
    ReceivedCallLog waitingLines{};
};

}  // namespace zv
