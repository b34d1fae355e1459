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

// Whether the settings name no call log (LOG FILE NAME empty or blank), so that no
// received call can be logged.
bool noLogNamed(const std::string& logFileName);

// What row 4 of ACTIVATE says about a call that could not be logged: the failure in
// words, and for a log the settings do not name, what to set.
std::string callNotLoggedText(const std::string& logFileName, const PlatformError& failure);

// Appends the line to the log. A failure is returned, never handed to the error
// trap: nobody may be there to answer it, and the call must still reach the list
// and the pager. The log then holds no part of the line.
std::optional<PlatformError> appendReceivedCall(Files& files, const std::string& logFileName,
                                                const std::string& line);

}  // namespace zv
