#pragma once
// The command interpreter of the simulated modem: what a Hayes-compatible modem
// answers to the bytes it receives. Pure code; main.cpp moves the bytes.
#include <array>
#include <ctime>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "personality.hpp"

namespace hayes {

// What one ATD command leads to, and after how many seconds.
struct DialOutcome {
    enum class Kind { Code, Silent, HangUpExit };
    Kind kind = Kind::Code;
    int code = 1;  // Hayes result code: 1 CONNECT, 3 NO CARRIER, 6 NO DIALTONE, 7 BUSY ...
    double delay = 5;
};

// The verbose word of a result code ("CONNECT", "BUSY"...).
std::string resultWord(int code);

class HayesModem {
public:
    // The dial outcomes are used one per ATD, in order; the last one repeats. The
    // modem answers as the family of `personality` does.
    explicit HayesModem(std::vector<DialOutcome> dials, const Personality& personality = standardPersonality());

    // Bytes received at time now (seconds); returns what the modem sends at once.
    std::string receive(std::string_view bytes, double now);
    // What the modem sends by time now that was waiting for its moment (dial results).
    std::string due(double now);
    // When due() next has something to send (infinity when nothing is waiting).
    double nextDue() const { return dialing_ ? resultAt_ : std::numeric_limits<double>::infinity(); }
    // True once a dial asked the line to vanish.
    bool hungUp() const { return hungUp_; }
    // The DTR drop: the modem hangs up (a dial in progress ends unanswered) and goes
    // back on the hook.
    void dtrDropped() { dialing_ = false; }

    bool echo() const { return echo_; }
    bool verbose() const { return verbose_; }
    const Personality& personality() const { return *personality_; }
    // Caller ID as the family's command or register set it: 0 off, 1 formatted, 2
    // unformatted (AT+VCID=n, AT#CID=n; ATS40.2=1, ATS153=6 and AT+CLIP=1 give 1).
    int callerIdMode() const;
    // What the modem sends for one ring of a call from `number` ("" without caller
    // ID): RING, or 2 with numeric result codes, or the family's own ring report.
    std::string ringReport(const std::string& number = "") const;
    // What the modem sends for the caller between the first and the second ring, in
    // the family's form ("" while caller ID is off, and for a family that reports
    // the caller with its rings); `wall` gives the date and time.
    std::string callerReport(const std::string& number, const std::string& name, std::time_t wall) const;

private:
    void reset();
    std::string result(int code) const;
    // An information text or unsolicited report of its own line, as V1 or V0 frame it.
    std::string textLine(const std::string& text) const;
    std::string runLine(const std::string& line, double now);
    std::string dial(const std::string& number, double now);
    bool extendedCommand(const std::string& s, std::size_t& i, const std::string& name, std::string& info);
    bool identity(const std::string& command, std::string& info) const;
    void setRegister(int number, int bit, int value);

    std::vector<DialOutcome> dials_;
    const Personality* personality_;
    std::size_t nextDial_ = 0;
    bool echo_ = true, verbose_ = true, quiet_ = false;
    std::array<int, SettingCount> settings_{};
    std::map<int, int> registers_;
    std::string line_;
    bool dialing_ = false;
    double resultAt_ = std::numeric_limits<double>::infinity();
    int resultCode_ = 0;
    bool hungUp_ = false;
};

}  // namespace hayes
