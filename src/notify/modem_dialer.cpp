#include "notify/modem_dialer.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include "base/blank_text.hpp"
#include "modem/modem_timing.hpp"
#include "modem/reply_lines.hpp"
#include "modem/result_codes.hpp"

namespace zv {

namespace {

constexpr int DialAttempts = 10;

// One dial attempt: an empty line and its reply, then the dial command and its
// settling. Gives the stamp of the moment the dial command went out, or none when a
// pause cut the call short.
std::optional<std::int32_t> dial(ModemLine line, PagerConsole& console, const std::string& dialCommand) {
    modemSend(line, "\r");  // an empty line: two carriage returns in all
    if (!modemReply(line, console)) return std::nullopt;
    modemSend(line, dialCommand);
    const std::int32_t sentAt = clockStamp(line.clock);
    if (!console.pause(line.clock, sentAt, modem_timing::CommandSettle)) return std::nullopt;
    return sentAt;
}

// What one line of the modem's output decides: the result-code table, read by the
// line's first character (10 and the other two-digit CONNECT codes begin with 1).
// Shows the NO DIALTONE notice. None for a line that decides nothing: RING, OK, the
// echo, caller ID (a caller's number on a line of its own among it), anything else.
DialResult decided(const std::string& line, PagerConsole& console) {
    if (callerIdLine(line)) return DialResult::None;
    const DialResult code = resultForCode(line.front());
    if (code == DialResult::NoDialtone) console.noDialtone();
    return code == DialResult::Ring ? DialResult::None : code;
}

// Reads result codes until one decides the dial. Gives Busy for busy handling, or
// the result the dialer finishes with; none when the channel was opened anew meanwhile.
// Each pass waits for a key, the modem's next input or the end of the dial's time;
// each burst is shown as it came, then every line it ended is judged, so a result
// behind the echo, a RING or a caller ID block in the same burst is seen at once.
std::optional<DialResult> readResult(ModemLine line, PagerConsole& console, std::int32_t sentAt,
                                     const ChannelLoss& loss) {
    ReplyLines lines;
    for (;;) {
        const double left = secondsLeft(line.clock, sentAt, modem_timing::DialLimit);
        if (DialResult cut = console.wait(left, line.serial.channelFd()); cut != DialResult::None) return cut;
        const std::string burst = takeBurst(line);
        if (loss.happened()) return std::nullopt;
        if (!burst.empty()) {
            console.burst(burst);
            for (const std::string& reply : lines.feed(burst))
                if (DialResult code = decided(reply, console); code != DialResult::None) return code;
        }
        if (dialTimedOut(line.clock, sentAt)) {
            console.noAnswer();
            // The modem may still hold the line: off-hook after a dial ending in ";", or
            // online after a CONNECT whose line never ended. Closing the channel drops
            // DTR, so it hangs up and the next call can ring through.
            trapped(line.trap, [&] { line.serial.closeChannel(); });
            return DialResult::NoCarrier;
        }
    }
}

// Busy handling after a dial, with the tries left after it: the wait before the
// next dial. None to dial again; otherwise the result the dialer finishes with (BUSY
// after the last try, or the console's for a wait it cut short).
std::optional<DialResult> busyWait(ModemLine line, PagerConsole& console, int redialTries) {
    if (redialTries == 0) return DialResult::Busy;
    modemSend(line, "");  // only the line end: one carriage return
    console.redialBegins();

    const std::int32_t t = clockStamp(line.clock);
    for (;;) {
        const double elapsed = secondsSince(t, dayClock(line.clock));
        if (elapsed >= modem_timing::RedialWait) break;
        console.redialLine(static_cast<long>(std::floor(modem_timing::RedialWait - elapsed)), redialTries);
        // The count goes down, and the wait ends, as a whole second from the stamp
        // begins. The modem is not read here, so its input does not end the wait.
        if (DialResult cut = console.wait(secondsToCountdownStep(line.clock), PagerConsole::NoModem);
            cut != DialResult::None) {
            console.redialEnds();
            return cut;
        }
    }
    console.redialEnds();
    return std::nullopt;
}

// Dials, and redials while busy, until the call has its result; none when the
// channel was opened anew on the way, which leaves a modem that has lost its
// preparation and the dial in progress.
std::optional<DialResult> dialUntilDecided(ModemLine line, PagerConsole& console, const std::string& dialCommand,
                                           int& redialTries, const ChannelLoss& loss) {
    for (;;) {
        const std::optional<std::int32_t> sentAt = dial(line, console, dialCommand);
        if (loss.happened()) return std::nullopt;
        if (!sentAt) return console.cutShort();
        const std::optional<DialResult> result = readResult(line, console, *sentAt, loss);
        if (!result) return std::nullopt;
        if (*result != DialResult::Busy) return *result;
        if (const std::optional<DialResult> finished = busyWait(line, console, --redialTries)) return *finished;
        if (loss.happened()) return std::nullopt;
    }
}

}  // namespace

DialResult modemDialer(ModemLine line, PagerConsole& console, const std::string& comDevice,
                       const std::string& initString, const std::string& dialCommand) {
    // A failure that gives the channel up, answered with YES, opens the device anew
    // on a modem that knows nothing of ATZ0 and the initialization string (one
    // unplugged and back answers in words, which no result code here reads): it is
    // prepared again, and the attempt under way is dialled again.
    ChannelLoss loss(line.trap, line.serial);
    const ModemLine watched = loss.in(line);
    openChannelAnew(watched, comDevice);
    const std::string command = withoutTrailingBlanks(dialCommand);
    int redialTries = DialAttempts;
    DialResult dialResult = DialResult::None;
    for (;;) {
        if (!modemReset(watched, initString, console)) {
            dialResult = console.cutShort();
            break;
        }
        loss.forget();
        if (const std::optional<DialResult> result = dialUntilDecided(watched, console, command, redialTries, loss)) {
            dialResult = *result;
            break;
        }
    }
    // The modem channel stays open, but the phone line is given back whatever the
    // result: a modem left online after CONNECT, or still dialing after Ctrl-C,
    // would hold the line, and no further call could ring through.
    freeLine(line, console);
    return dialResult;
}

}  // namespace zv
