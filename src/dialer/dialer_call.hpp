#pragma once
// A call placed from the DIALER list for the user to pick up on the handset, and its
// line in the call log.
#include <string>

#include "phonelist/dialer_list.hpp"
#include "platform/clock/clock.hpp"
#include "platform/services.hpp"
#include "settings/derived_settings.hpp"

namespace zv {

// Has the modem dial the entry as a voice call, lets the user talk on the handset
// and appends the call to the call log. True when a log line was written.
bool placeCall(Services& sys, const DerivedSettings& derived, const DialerEntry& entry);

// A call-log line: name (30 columns), number (22), date MM-DD-YY, two blanks, the
// start time, two blanks, the duration.
std::string callLogLine(const DialerEntry& entry, const LocalTime& start, long durationSeconds);
// MM:SS, or H:MM:SS past an hour.
std::string durationText(long seconds);

}  // namespace zv
