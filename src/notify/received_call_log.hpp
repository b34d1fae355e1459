#pragma once
// Received calls kept in the call log (--log-calls), in the DIALER's columns.
#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "platform/error_trap.hpp"
#include "platform/files.hpp"

namespace zv {

// The caller's name (or "INCOMING CALL"), the number (blank when unknown), the date
// and time of the call's first ring, and "n RINGS" from column 73.
std::string receivedCallLine(const std::string& name, const std::string& number, const LocalTime& firstRing,
                             long rings);

// Appends the line to the log. A failure is returned, never handed to the error
// trap: nobody may be there to answer it, and the call must still reach the list
// and the pager. The log then holds no part of the line.
std::optional<PlatformError> appendReceivedCall(Files& files, const std::string& logFileName,
                                                const std::string& line);

}  // namespace zv
