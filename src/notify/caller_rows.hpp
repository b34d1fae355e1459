#pragma once
// How a caller is shown: on the CALLS RECEIVED list, as who rings while the call
// still rings (row 4 of ACTIVATE's waiting screen, activate/caller_row.hpp), and in
// the name column of the call-log line. The
// listed name is the DIALER list's name for the number (see caller_names.hpp); the
// caller ID name is the telephone company's ("WIRELESS CALLER", "SMITH JOHN").
// Every text is drawn as code page 437 glyphs, whatever bytes it holds.
#include <cstddef>
#include <string>

namespace zv {

// A record on the list starts at column 5 and may reach column 80.
inline constexpr std::size_t ReceivedRowWidth = 76;

// The text of a call's CALLS RECEIVED slot: its record, then each of the caller ID's
// number and the listed name that is known, two blanks before each. The caller ID's
// name follows the listed name where it says something else (not the same letters)
// and the row has room for all of it; without a listed name it follows the number.
std::string receivedRow(const std::string& record, const std::string& number, const std::string& callerIdName,
                        const std::string& listedName);

// Who rings, for row 4: "CALLER: " and the listed name (or else the caller ID's
// name) and the number, two blanks between them, in capitals. Empty while neither a
// name nor a number is known.
std::string ringingCallerText(const std::string& number, const std::string& callerIdName,
                              const std::string& listedName);

// The name column of the call-log line of a received call: the listed name, or else
// the caller ID's name (empty when neither is known: the line then says INCOMING CALL).
std::string loggedCallerName(const std::string& callerIdName, const std::string& listedName);

}  // namespace zv
