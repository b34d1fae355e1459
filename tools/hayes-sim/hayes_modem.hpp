#pragma once
// The command interpreter of the simulated modem: what a Hayes-compatible modem
// answers to the bytes it receives. Pure code; main.cpp moves the bytes.
#include <limits>
#include <string>
#include <string_view>
#include <vector>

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
    // The dial outcomes are used one per ATD, in order; the last one repeats.
    explicit HayesModem(std::vector<DialOutcome> dials);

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
    // Caller ID as set with AT+VCID=n or AT#CID=n: 0 off, 1 formatted, 2 unformatted.
    int callerIdMode() const { return callerId_; }
    // What the modem sends for one ring: RING, or 2 with numeric result codes.
    std::string ringReport() const { return result(2); }

private:
    void reset();
    std::string result(int code) const;
    std::string runLine(const std::string& line, double now);
    std::string dial(const std::string& number, double now);
    bool callerIdCommand(const std::string& s, std::size_t& i, const std::string& name, std::string& info);

    std::vector<DialOutcome> dials_;
    std::size_t nextDial_ = 0;
    bool echo_ = true, verbose_ = true, quiet_ = false;
    int callerId_ = 0;
    std::string line_;
    bool dialing_ = false;
    double resultAt_ = std::numeric_limits<double>::infinity();
    int resultCode_ = 0;
    bool hungUp_ = false;
};

}  // namespace hayes
