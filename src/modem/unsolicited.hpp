#pragma once
// What a modem says without being asked: rings and caller ID.
//
// The ring is ITU-T V.250's unsolicited result code RING (2 in numeric form). The
// caller ID lines are those of ITU-T V.253's caller ID presentation (AT+VCID=1
// formatted, =2 unformatted; AT#CID on other modems): tagged lines DATE, TIME,
// NMBR, NAME and MESG, or the packet itself in hex (see caller_id_packet.hpp); and
// the words other families use instead, one table of them in caller_id_forms.hpp
// (ZyXEL's CALLER NUMBER:, ISDN terminal adapters' RING;CALLER and FM:, GSM's
// +CLIP and +CRING, and others). Where this reading differs from them:
//   - a ring may carry one letter or digit for distinctive ringing (RING A, RING1),
//     as some modems report it; RINGING and RINGBACK are no rings; RING is read in
//     any case;
//   - a line may end with CR or LF alone, whatever S3 and S4 hold, and a line
//     longer than LineLimit is dropped whole;
//   - tags are read in any case and in any order, with or without blanks around
//     "=" or ":"; a field that comes again replaces what it held;
//   - the hex after MESG is read as a whole packet, or as bare packet parameters;
//   - a dialable number (DDN_NMBR, the packets' parameter 03h) stands for the
//     caller's number only where no number came.
//
// How this works: bytes from the modem channel are fed in as they arrive, split
// anywhere. They are gathered into lines; a CR or an LF ends a line, so CR LF, LF CR
// and lone ends all work and the empty lines between them are skipped. Only a
// complete line is looked at, and the first of these that fits it says what it is:
//   - "RING" (result words) or "2" (result numbers), also with a distinctive-ring
//     suffix ("RING A", "RING 1"), is a ring; so is "RING;CALLER" or
//     "RING;CALLER;CALLED" (ISDN), which is also the caller's number (the called
//     number, ours, is not kept);
//   - a line whose key and separator are a row of the table of forms is read as the
//     row says: a caller ID field, or a ring ("+CRING: VOICE");
//   - a line of hex digits alone that is a caller ID packet (unformatted caller ID)
//     gives the packet's fields;
//   - a line of four or more digits alone, not all zeros, is the caller's number
//     (ISDN); result codes have at most three digits, so "0" to "9", "10" or "2"
//     are never taken for one;
//   - anything else (OK, the echo of a command, CONNECT, noise) is not looked at: it
//     counts no ring and fills no field.
// Each field that changes the caller of the current call goes into it, replacing
// what that field held, and is reported; a field that would leave the caller as it
// is tells nothing and is not reported. A modem reports one caller per call,
// between its first rings or before the first: fields that come after a ring which
// followed earlier fields are the next call's, and begin its caller empty
// (beginsCaller), except for the forms a family repeats after every ring of one call
// (GSM's +CLIP, ISDN's RING;CALLER, FM: and the line of digits): the same number
// again is the same call's.
//
// The caller is complete (callerComplete) when nothing more of it can come: at once
// for a packet whose length byte holds and for a form that is all its family sends
// (+CLIP, RING;CALLER, FM:, a line of digits, CALLER'S NUMBER:, CallerID:); for a
// block of tagged lines (NMBR/NAME, NBR=, ZyXEL's CALLER NUMBER:/CALLER NAME:) once
// it has both a number and a name, where a reason instead of either (O, P, or
// ZyXEL's REASON FOR NO CALLER NAME:) counts as that part having come. A block that
// has one of them only may still grow; the ring monitor then waits for the modem
// to go quiet. A new caller begins incomplete.
//
// The ring monitor takes the rings counted so far with takeRings() and, when it
// records a call, its caller with takeCaller(), which starts the next call's caller
// empty. A line longer than LineLimit is thrown away as it arrives, so a modem that
// never ends a line cannot make the buffer grow.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "modem/caller_id_packet.hpp"

namespace zv {

// One thing the modem reported, in the order the lines arrived.
struct UnsolicitedEvent {
    enum class Kind { Ring, Caller };
    Kind kind = Kind::Ring;
    // Ring: the distinctive-ring suffix ("A", "1"), empty for a plain ring.
    std::string ringSuffix;
    // Caller: the field and its text.
    CallerFieldValue caller{CallerField::Number, {}};
    // Caller: this field began a new caller (the fields before it were followed by a
    // ring, so they were another call's).
    bool beginsCaller = false;

    bool operator==(const UnsolicitedEvent&) const = default;
};

class UnsolicitedParser {
public:
    // Longest line kept. An MDMF packet of 255 data bytes is 516 hex digits.
    static constexpr std::size_t LineLimit = 600;

    // Takes the bytes; returns the events of the lines they completed.
    std::vector<UnsolicitedEvent> feed(std::string_view bytes);

    // Rings counted since the last takeRings(), and taking them (the count starts
    // again at 0).
    int rings() const { return rings_; }
    int takeRings();

    // The caller of the current call as reported so far, and taking it (the caller
    // starts again empty).
    const CallerId& caller() const { return caller_; }
    CallerId takeCaller();
    // The caller of the current call can grow no more: nothing the modem may still
    // send for this call would add to it.
    bool callerComplete() const { return callerComplete_; }

    // Forgets a partly received line, as after the channel was closed and opened.
    void dropPartialLine();

private:
    // What a line said of the caller: its fields, and how they stand to the call.
    struct CallerLine {
        std::vector<CallerFieldValue> fields;
        bool whole = false;    // the caller is complete with them
        bool repeats = false;  // sent again after every ring of the same call
    };

    void endLine(std::vector<UnsolicitedEvent>& events);
    void readLine(std::string_view text, std::vector<UnsolicitedEvent>& events);
    void ring(std::string_view suffix, std::vector<UnsolicitedEvent>& events);
    void addCaller(CallerLine line, std::vector<UnsolicitedEvent>& events);
    bool holds(const std::vector<CallerFieldValue>& fields) const;

    std::string line_;
    bool overlong_ = false;
    int rings_ = 0;
    CallerId caller_;
    bool ringAfterCaller_ = false;  // a ring came after the caller's fields
    bool callerComplete_ = false;
};

}  // namespace zv
