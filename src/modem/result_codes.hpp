#pragma once
// What a modem's result codes mean.
//
// How this works: the result codes are those of ITU-T V.250 (the DCE responses),
// in both forms: numeric after ATV0 (0 OK, 1 CONNECT, 2 RING, 3 NO CARRIER,
// 4 ERROR, 6 NO DIALTONE, 7 BUSY) and verbose words after ATV1. The caller hands
// in one reply, or one line of it, with its line ends already taken off. Where
// this reading differs from V.250:
//   - a numeric result is read by its first character alone, so the extended
//     CONNECT codes many modems give for their speeds (10, 12, ...) read as 1,
//     CONNECT; 5 (CONNECT 1200 on Hayes modems) is CONNECT too;
//   - 8 is not read as NO ANSWER (the numeric form is no result here); the word
//     NO ANSWER is;
//   - CONNECT may carry any text after it (CONNECT 2400/ARQ); every other word
//     must stand alone, upper case, with only blanks after it;
//   - a line that starts with 0 is OK, whatever follows the 0;
//   - a line of more than three hex digits is caller ID (an ISDN adapter's caller
//     number, an unformatted packet), never a result, whatever its first digit.
#include <string>
#include <string_view>

namespace zv {

// What a modem's reply means, and how a dial ended. OK and RING are replies that
// decide no dial; Stopped is no reply of the modem's but the word of a pager call
// that a stop request ended; None is a reply that is no result at all.
enum class DialResult { None, Ok, Connect, Ring, NoCarrier, Error, NoDialtone, Busy, NoAnswer, Stopped };

// The word a result is shown, logged and told by ("CONNECT", "NO CARRIER", ...,
// "STOPPED"); "" for None.
std::string_view resultText(DialResult result);

// The result for the first character of a numeric result (None for a character
// that is no result; Ring for 2): 1 and 5 CONNECT, 3 NO CARRIER, 4 ERROR,
// 6 NO DIALTONE, 7 BUSY.
DialResult resultForCode(char first);

// The line is caller ID that may come while a dial waits for its result: more than
// three hex digits alone (numeric results have at most three digits).
bool callerIdLine(std::string_view line);

// The result a whole reply line stands for: a numeric code by its first character
// as resultForCode reads it, OK for 0, or a verbose result (OK, CONNECT with or
// without a speed, RING, NO CARRIER, ERROR, NO DIALTONE, BUSY, NO ANSWER). None for
// any other line, such as the echo of a command.
DialResult resultOfLine(std::string_view line);

}  // namespace zv
