#include "notify/modem_dialer.hpp"

#include <cmath>
#include <cstdint>

#include "base/blank_text.hpp"
#include "modem/modem_timing.hpp"
#include "modem/result_codes.hpp"

namespace zv {

namespace {

constexpr int DialAttempts = 10;

// One dial attempt: an empty line and its reply, then the dial command and its
// settling. Returns the stamp of the moment the dial command went out.
std::int32_t dial(ModemLine line, PagerConsole& console, std::string& dialCommand) {
    dialCommand = withoutTrailingBlanks(dialCommand);
    modemSend(line, "\r");  // an empty line: two carriage returns in all
    modemReply(line, console);
    modemSend(line, dialCommand);
    const std::int32_t sentAt = clockStamp(line.clock);
    waitUntil(line.clock, sentAt, modem_timing::CommandSettle);
    return sentAt;
}

// Reads result codes until one decides the dial. Gives Busy for busy handling, or
// the result the dialer finishes with. Each pass waits for a key, the modem's next
// input or the end of the dial's time.
DialResult readResult(ModemLine line, PagerConsole& console, std::int32_t sentAt) {
    for (;;) {
        const double left = secondsLeft(line.clock, sentAt, modem_timing::DialLimit);
        if (DialResult cut = console.wait(left, line.serial.channelFd()); cut != DialResult::None) return cut;
        if (const std::string burst = takeBurst(line); !burst.empty()) {
            console.burst(burst);
            const DialResult code = resultForCode(burst.front());
            if (code == DialResult::NoDialtone) console.noDialtone();
            if (code != DialResult::None && code != DialResult::Ring) return code;  // RING keeps reading
        }
        if (dialTimedOut(line.clock, sentAt)) {
            console.noAnswer();
            // The modem may still hold the line: off-hook after a dial ending in ";", or
            // online after a CONNECT hidden in the echo. Closing the channel drops DTR,
            // so it hangs up and the next call can ring through.
            trapped(line.trap, [&] { line.serial.closeChannel(); });
            return DialResult::NoCarrier;
        }
    }
}

// Busy handling. True to dial again; false when the dialer is finished with dialResult.
bool busyWait(ModemLine line, PagerConsole& console, int& redialTries, DialResult& dialResult) {
    if (--redialTries == 0) {
        dialResult = DialResult::Busy;
        return false;
    }
    modemSend(line, "");  // only the line end: one carriage return
    console.redialBegins();

    dialResult = DialResult::None;
    const std::int32_t t = clockStamp(line.clock);
    for (;;) {
        const double elapsed = secondsSince(t, dayClock(line.clock));
        if (elapsed >= modem_timing::RedialWait) break;
        console.redialLine(static_cast<long>(std::floor(modem_timing::RedialWait - elapsed)), redialTries);
        // The count goes down, and the wait ends, as a whole second from the stamp
        // begins. The modem is not read here, so its input does not end the wait.
        if (DialResult cut = console.wait(secondsToCountdownStep(line.clock), -1); cut != DialResult::None) {
            console.redialEnds();
            dialResult = cut;
            return false;
        }
    }
    console.redialEnds();
    return true;
}

}  // namespace

DialResult modemDialer(ModemLine line, PagerConsole& console, const std::string& comDevice,
                       const std::string& initString, std::string& dialCommand) {
    modemPrepare(line, comDevice, initString, console);
    int redialTries = DialAttempts;
    DialResult dialResult = DialResult::None;
    for (;;) {
        const std::int32_t sentAt = dial(line, console, dialCommand);
        dialResult = readResult(line, console, sentAt);
        if (dialResult != DialResult::Busy || !busyWait(line, console, redialTries, dialResult)) break;
    }
    // The modem channel stays open, but the phone line is given back whatever the
    // result: a modem left online after CONNECT, or still dialing after Ctrl-C,
    // would hold the line, and no further call could ring through.
    freeLine(line, console);
    dialCommand = resultText(dialResult);
    return dialResult;
}

DialResult modemDialer(Services& sys, const std::string& comDevice, const std::string& initString,
                       std::string& dialCommand) {
    ScreenPagerConsole console(sys);
    return modemDialer(modemLineOf(sys), console, comDevice, initString, dialCommand);
}

}  // namespace zv
