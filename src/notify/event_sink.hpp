#pragma once
// What happens to calls, told by the notifier to whoever follows it. The notifier
// never prints these itself: the full-screen program hands it a NullEventSink (its
// screens say it all), the watch mode a sink that writes one JSON line per event.
//
// Texts are the program's own bytes (code page 437); a sink that writes them out
// converts them.
#include <string>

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

class EventSink {
public:
    virtual ~EventSink() = default;
    // Waiting for calls has begun on the device ("COM1:"), which stands for the
    // device file at path: the modem is ready for calls.
    virtual void ready(const std::string& device, const std::string& path) = 0;
    // A ring was heard; tally is the count of the call in progress with it.
    virtual void ring(long tally) = 0;
    // The caller ID of the call in progress is complete, while it still rings: the
    // number and the name (either may be empty), and the DIALER list's name for the
    // number (empty for none).
    virtual void caller(const std::string& number, const std::string& name, const std::string& listedName) = 0;
    virtual void call(const CallData& call) = 0;
    // The pager call ended with this result (Stopped when a stop request ended it).
    virtual void pager(DialResult result) = 0;
    // The on-call program ended: exitStatus 0..255, or -1 with the signal that ended
    // it; timedOut when it was killed for running too long.
    virtual void onCallEnded(const std::string& program, int exitStatus, int signal, bool timedOut) = 0;
    // The on-ring program ended, told as the on-call program's end is.
    virtual void onRingEnded(const std::string&, int, int, bool) {}
    // A failure: the code of the program's numbering, the error screen's message
    // for it, and what the platform said about it (a device, a file name).
    virtual void error(int code, const std::string& message, const std::string& detail) = 0;
    // Something that stops nothing but that the user should know (the port is used
    // without lock files): a short message in capitals, and what it is about.
    virtual void warning(const std::string& message, const std::string& detail) = 0;
    // The operation that failed went through after all.
    virtual void recovered() = 0;
    virtual void stopped() = 0;
};

class NullEventSink final : public EventSink {
public:
    void ready(const std::string&, const std::string&) override {}
    void ring(long) override {}
    void caller(const std::string&, const std::string&, const std::string&) override {}
    void call(const CallData&) override {}
    void pager(DialResult) override {}
    void onCallEnded(const std::string&, int, int, bool) override {}
    void error(int, const std::string&, const std::string&) override {}
    void warning(const std::string&, const std::string&) override {}
    void recovered() override {}
    void stopped() override {}
};

}  // namespace zv
