#pragma once
// Incoming calls on the simulated line: the rings a modem reports and the caller ID
// it passes on, between the first and the second ring or with the rings, as its
// family does. Pure code; main.cpp moves the
// bytes and says when it is.
#include <ctime>
#include <deque>
#include <limits>
#include <string>

#include "caller_reports.hpp"
#include "hayes_modem.hpp"

namespace hayes {

struct IncomingCall {
    double after = 0;  // seconds from the simulator's start (the --call schedule)
    int rings = 3;
    std::string number;  // none: no caller ID is sent for the call
    std::string name;
};

// "AFTER:RINGS[:NUMBER[:NAME]]", the name being all after the third colon.
bool parseCall(const std::string& text, IncomingCall& call, std::string& error);
// A control line "call RINGS [NUMBER [NAME ...]]".
bool parseControlLine(const std::string& line, IncomingCall& call, std::string& error);

class IncomingCalls {
public:
    // Quiet seconds after a call's last ring before the next call may ring, so that
    // a program watching the line takes them for two calls.
    static constexpr double CallGap = 8.5;

    // `cadence`: seconds from one ring to the next.
    explicit IncomingCalls(double cadence) : cadence_(cadence) {}

    // Starts ringing at time now, or once the call before it has finished.
    void place(const IncomingCall& call, double now);
    // What the modem reports by time now, in its family's forms; `wall` gives the
    // caller ID's date and time. `rings`, when given, counts the rings reported.
    std::string due(double now, const HayesModem& modem, std::time_t wall, int* rings = nullptr);
    // When due() next has something (infinity when no call is ringing).
    double nextDue() const { return pending_.empty() ? std::numeric_limits<double>::infinity() : pending_.front().at; }

private:
    struct Report {
        double at;
        bool ring;  // otherwise the caller ID
        std::string number, name;
    };

    double cadence_;
    double lineFreeAt_ = 0;
    std::deque<Report> pending_;  // in time order
};

}  // namespace hayes
