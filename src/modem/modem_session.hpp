#pragma once
// The Hayes session the pager call and the DIALER share: the modem channel opened
// and initialized, lines sent, replies drained and echoed, results read. Every
// serial operation goes through the error trap, so YES runs it again.
//
// A session needs the serial layer, the error trap and the clock (a ModemLine), and
// somewhere to echo what the modem answers (a ReplyEcho): the screen channel of the
// full-screen program, or nowhere in the watch mode. The session knows neither the
// screen nor the keyboard: the DIALER and the pager console bring their own echo and
// read their own keys.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_trap.hpp"
#include "platform/clock/clock.hpp"
#include "platform/serial/serial.hpp"

namespace zv {

struct ModemLine {
    Serial& serial;
    ErrorTrap& trap;
    Clock& clock;
};

// Where the modem's answers go, byte for byte, as the screen channel takes them,
// and how the session pauses between its steps.
class ReplyEcho {
public:
    virtual ~ReplyEcho() = default;
    virtual void write(std::string_view bytes) = 0;
    // Waits until DayClock reaches stamp + seconds. False when the wait was cut short
    // and the session is to go no further (a stop request); by default it never is.
    virtual bool pause(Clock& clock, std::int32_t stamp, double seconds) {
        waitUntil(clock, stamp, seconds);
        return true;
    }
};

// Nobody to show them to.
class DroppedEcho final : public ReplyEcho {
public:
    void write(std::string_view) override {}
};

// An error trap in front of another that notes when a failure gave the modem
// channel up: the serial layer lets go of a channel whose device vanished or
// stopped answering, and running the operation again (YES) opens the device anew,
// on a modem that has been reset or replaced and knows nothing of the commands
// sent before. A session that sees this starts its preparation again.
class ChannelLoss final : public ErrorTrap {
public:
    ChannelLoss(ErrorTrap& trap, Serial& serial) : trap_(trap), serial_(serial) {}
    void handle(const PlatformError& failure) override {
        lost_ = lost_ || !serial_.channelOpen();
        trap_.handle(failure);
    }
    void recovered() override { trap_.recovered(); }
    void beforeOperation() override { trap_.beforeOperation(); }
    // True when the channel was given up since the last forget().
    bool happened() const { return lost_; }
    void forget() { lost_ = false; }
    // The line with this trap in front of its own.
    ModemLine in(ModemLine line) { return {line.serial, *this, line.clock}; }

private:
    ErrorTrap& trap_;
    Serial& serial_;
    bool lost_ = false;
};

// Closes the channel if it is open, then opens it on the device.
void openChannelAnew(ModemLine line, const std::string& comDevice);

// Resets the modem with ATZ0 and sends the initialization string, echoing the
// replies. It begins again with ATZ0 whenever YES at the error trap opened the
// channel anew meanwhile, so that a modem unplugged and back, or replaced, is
// prepared like the one before. False when a pause was cut short.
bool modemReset(ModemLine line, const std::string& initString, ReplyEcho& echo);
// Opens the channel anew, then resets the modem (modemReset).
bool modemPrepare(ModemLine line, const std::string& comDevice, const std::string& initString, ReplyEcho& echo);

// Writes the text and one carriage return to the modem.
void modemSend(ModemLine line, const std::string& text);

// Waits about a second, then drains the receive buffer, one character per paced
// step, echoing each. False when a pause was cut short.
bool modemReply(ModemLine line, ReplyEcho& echo);

// Everything waiting in the receive buffer as one burst, backspaces shown as spaces.
std::string takeBurst(Serial& serial, ErrorTrap& trap);
inline std::string takeBurst(ModemLine line) { return takeBurst(line.serial, line.trap); }

// True once a dial sent at the stamp has had its time (DialLimit) to be decided.
bool dialTimedOut(Clock& clock, std::int32_t sentAt);
// What the screen says of such a dial: THE MODEM GAVE NO ANSWER IN 90 SECONDS.
std::string noAnswerText();

// Frees the phone line after a call: DTR dropped for HangUpPulse and raised again, so
// that the modem hangs up, then what the modem has said is drained and echoed. Nothing
// happens when the channel is not open.
void freeLine(ModemLine line, ReplyEcho& echo);

}  // namespace zv
