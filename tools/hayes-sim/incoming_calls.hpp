#pragma once
// Incoming calls on the simulated line: the rings a modem reports and the caller ID
// it passes on between the first and the second ring. Pure code; main.cpp moves the
// bytes and says when it is.
#include <ctime>
#include <deque>
#include <limits>
#include <string>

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
    // What the modem reports by time now; `wall` gives the caller ID's date and time.
    std::string due(double now, const HayesModem& modem, std::time_t wall);
    // When due() next has something (infinity when no call is ringing).
    double nextDue() const {
        return pending_.empty() ? std::numeric_limits<double>::infinity() : pending_.front().at;
    }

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

// The caller ID of a call as the modem sends it in the mode set with AT+VCID or
// AT#CID: 1 the NAME = ... block, 2 the MDMF packet in hex; nothing for 0.
std::string callerIdReport(int mode, const std::string& number, const std::string& name, std::time_t wall);

}  // namespace hayes
