#pragma once
// What happens to calls, told by the notifier to whoever follows it. The notifier
// never prints these itself: the full-screen program hands it a NullEventSink (its
// screens say it all), the watch mode a sink that writes one JSON line per event.
//
// Texts are the program's own bytes (code page 437); a sink that writes them out
// converts them.
#include <string>
#include <variant>

#include "modem/result_codes.hpp"

namespace zv {

// One call, as the call record and the on-call program see it (finished), or as
// the on-ring program sees it (still ringing: the rings so far).
struct CallData {
    // When the call was judged over (a little over 7 s after its last ring), as its
    // record in the list has it.
    std::string date = {};  // MM-DD-YYYY
    std::string time = {};  // HH:MM:SS
    // When its first ring was heard, as its line in the call log has it (the end, for
    // a call of no rings).
    std::string firstRingDate = {};  // MM-DD-YYYY
    std::string firstRingTime = {};  // HH:MM:SS
    long rings = 0;
    std::string number = {};      // from caller ID; empty when the line gave none
    std::string name = {};        // from caller ID; empty when the line gave none
    long callNumber = 0;          // the n-th call of this run
    std::string listedName = {};  // the DIALER list's name for the number; empty for none
    // A finished call: whether the rules of whom to page for (--page-for, --block)
    // page for it, and if not, why ("blocked", "not listed", "unknown caller").
    bool paged = true;
    std::string notPaged = {};
    // A blocked caller the modem took the line from and hung up on (--hang-up-blocked).
    bool hungUp = false;
};

// The events, one type each, with what the event says.

// Waiting for calls has begun on the device ("COM1:"), which stands for the device
// file at path: the modem is ready for calls.
struct ReadyEvent {
    std::string device;
    std::string path;
};

// A ring was heard; tally is the count of the call in progress with it.
struct RingEvent {
    long tally = 0;
};

// The caller ID of the call in progress is complete, while it still rings: the
// number and the name (either may be empty), and the DIALER list's name for the
// number (empty for none).
struct CallerEvent {
    std::string number;
    std::string name;
    std::string listedName;
};

// A call is over and recorded.
struct CallEvent {
    CallData call;
};

// The pager call ended with this result (Stopped when a stop request ended it).
struct PagerEvent {
    DialResult result = DialResult::None;
};

// A program started for a call ended: exitStatus 0..255, or -1 with the signal that
// ended it; timedOut when it was killed for running too long.
struct ProgramEnd {
    std::string program;
    int exitStatus = -1;
    int signal = 0;
    bool timedOut = false;
};
struct OnCallEndedEvent : ProgramEnd {};
struct OnRingEndedEvent : ProgramEnd {};

// A failure: the code of the program's numbering, the error screen's message for
// it, and what the platform said about it (a device, a file name).
struct ErrorEvent {
    int code = 0;
    std::string message;
    std::string detail;
};

// Something that stops nothing but that the user should know (the port is used
// without lock files): a short message in capitals, and what it is about.
struct WarningEvent {
    std::string message;
    std::string detail;
};

// The operation that failed went through after all.
struct RecoveredEvent {};

// The watch mode has stopped; nothing is told after it.
struct StoppedEvent {};

using Event = std::variant<ReadyEvent, RingEvent, CallerEvent, CallEvent, PagerEvent, OnCallEndedEvent,
                           OnRingEndedEvent, ErrorEvent, WarningEvent, RecoveredEvent, StoppedEvent>;

// Whoever follows the calls is told each event as it happens, in order. A sink
// takes the events it shows apart with std::visit (base/overloaded.hpp).
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void tell(const Event& event) = 0;
};

class NullEventSink final : public EventSink {
public:
    void tell(const Event&) override {}
};

}  // namespace zv
