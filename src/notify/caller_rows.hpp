#pragma once
// How a caller is shown: on the CALLS RECEIVED list, on row 4 of the waiting screen
// while the call still rings, and in the name column of the call-log line. The
// listed name is the DIALER list's name for the number (see caller_names.hpp); the
// caller ID name is the telephone company's ("WIRELESS CALLER", "SMITH JOHN").
// Every text is drawn as code page 437 glyphs, whatever bytes it holds.
#include <cstddef>
#include <string>

#include "platform/colour.hpp"
#include "platform/text_screen.hpp"

namespace zv {

// A record on the list starts at column 5 and may reach column 80.
inline constexpr std::size_t ReceivedRowWidth = 76;
// The row under the waiting screen's status rows, which nothing else uses.
inline constexpr int CallerRow = 4;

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

// What row 4 shows. The caller of the call that rings wins over the notice that the
// last call is not in the call log: the caller is there only while the call rings,
// which is when the user looks for it, and the notice, which stays true until a
// call is logged again, comes back as soon as the call is recorded or forgotten.
// The caller is drawn as the list's rows are, the notice as a status line.
struct CallerRowText {
    std::string text;  // empty: the row is blank
    colour::Role colour = colour::Normal;
};
CallerRowText callerRowText(const std::string& ringingCaller, const std::string& logStatus);

// Draws row 4: blanks it over 79 columns, then its text (cut to them); the colours
// are Normal afterwards.
void drawCallerRow(TextScreen& screen, const std::string& ringingCaller, const std::string& logStatus);

// The name column of the call-log line of a received call: the listed name, or else
// the caller ID's name (empty when neither is known: the line then says INCOMING CALL).
std::string loggedCallerName(const std::string& callerIdName, const std::string& listedName);

}  // namespace zv
