#pragma once
// The words in which modem families report caller ID and rings, one row per wording.
//
// How this works: a report line is "KEY SEPARATOR VALUE". The key is what comes
// before the line's first "=" or ":" (whichever comes first), the separator that
// character. A row matches when its separator is the line's and its key is the
// line's key, in any case, with blanks around the key ignored and a run of blanks
// inside it read as one blank ("CALLER  NUMBER :" is "CALLER NUMBER:"). The row then
// says how the value is read (CallerRead) and what the line tells of the caller:
//   - wholeCaller: the family sends nothing else for this caller, so the caller is
//     complete at once (a GSM +CLIP line carries the name too, where there is one;
//     the ISDN forms and the single-line forms of the smaller families carry only a
//     number, and no name line follows them);
//   - repeatsEachRing: the family sends the line again after every ring of one call,
//     so the same text after a ring is that call's again, not a new caller's.
// A row without either is part of a block (Rockwell and Conexant's tags, ZyXEL's
// CALLER lines), complete once its number and its name have both come.
// The forms without a key (RING and RING;CALLER;CALLED, the numeric ring, a packet
// in hex, a line of digits alone) are read by the report parser itself; see
// unsolicited.hpp.
#include <string_view>

namespace zv {

// How the value after a row's key is read.
enum class CallerRead {
    Number,   // the caller's number, or "P"/"O" or another reason why there is none
    StandIn,  // a number to dial back, which stands in only where no number came
    Name,     // the caller's name, or "P"/"O" or another reason why there is none
    Date,     // MMDD
    Time,     // HHMM
    Stamp,    // "MM-DD hh:mm": the date and the time
    Message,  // hex: a whole packet, or bare packet parameters
    Clip,     // "NUMBER",TYPE,SUBADDRESS,SATYPE,"NAME",VALIDITY (the tail optional)
    FromTo,   // CALLER TO:CALLED; the called number is not the caller's
    Ring,     // a ring, whatever type follows (+CRING: VOICE, +CRING: FAX)
};

struct CallerIdForm {
    std::string_view family;
    std::string_view key;  // upper case, one blank between words
    char separator;        // '=' or ':'
    CallerRead read;
    bool wholeCaller;
    bool repeatsEachRing;
};

// The row that a line's key matches, and the value after its separator (not yet
// trimmed); nullptr when no row does.
const CallerIdForm* callerIdForm(std::string_view line, std::string_view& value);

}  // namespace zv
