#include "notify/modem_dialer.hpp"

#include <cmath>
#include <cstdint>

#include "modem/modem_session.hpp"
#include "modem/modem_timing.hpp"
#include "modem/result_codes.hpp"
#include "platform/blank_text.hpp"
#include "platform/keyboard.hpp"
#include "ui/notice_screen.hpp"

namespace zv {

namespace {

constexpr int DialAttempts = 10;

const char* const RedialTail = "TRIES REMAINING.  PRESS [CTRL]C to CANCEL.    ";

// One dial attempt: an empty line and its reply, then the dial command and its
// settling. Returns the stamp of the moment the dial command went out.
std::int32_t dial(Services& sys, std::string& dialCommand) {
    dialCommand = withoutTrailingBlanks(dialCommand);
    modemSend(sys, "\r");  // an empty line: two carriage returns in all
    modemReply(sys);
    modemSend(sys, dialCommand);
    const std::int32_t sentAt = clockStamp(sys.clock);
    waitUntil(sys.clock, sentAt, modem_timing::CommandSettle);
    return sentAt;
}

void showNoDialtone(Services& sys) {
    sys.screen.print("AN ERROR HAS OCCURRED:");
    sys.screen.printLine("NO DIALTONE");
    sys.screen.print("Press any key to continue...");
    waitForAnyKey(sys);
}

// Reads result codes until one decides the dial. Gives "BUSY" for busy
// handling, or the word the dialer finishes with. Each pass waits for a key, the
// modem's next input or the end of the dial's time.
std::string readResult(Services& sys, std::int32_t sentAt) {
    for (;;) {
        const double left = secondsLeft(sys.clock, sentAt, modem_timing::DialLimit);
        if (isCtrlC(waitKeyOrReply(sys, left))) return "NO CARRIER";  // every other key is thrown away
        if (const std::string burst = takeBurst(sys); !burst.empty()) {
            sys.screen.printReply(burst);
            const std::string word = resultForCode(burst.front());
            if (word == "NO DIALTONE") showNoDialtone(sys);
            if (!word.empty() && word != "RING") return word;  // RING keeps reading
        }
        if (dialTimedOut(sys, sentAt)) {
            // Said on a line of its own below the modem's echo, so that the user sees
            // why the pager call ended without a result.
            if (sys.screen.col() != 1) sys.screen.newLine();
            sys.screen.printLine(noAnswerText());
            // The modem may still hold the line: off-hook after a dial ending in ";", or
            // online after a CONNECT hidden in the echo. Closing the channel drops DTR,
            // so it hangs up and the next call can ring through.
            trapped(sys.trap, [&] { sys.serial.closeChannel(); });
            return "NO CARRIER";
        }
    }
}

void showRedialLine(Services& sys, int row, long secondsLeft, int redialTries) {
    sys.screen.locate(row, 1);
    sys.screen.print("WAITING");
    sys.screen.printNumber(secondsLeft);
    sys.screen.print("SECONDS TO REDIAL. ");
    sys.screen.printNumber(redialTries);
    sys.screen.print(RedialTail);
}

// Busy handling. True to dial again; false when the dialer is finished with dialResult.
bool busyWait(Services& sys, int& redialTries, std::string& dialResult) {
    const int row = sys.screen.row();
    if (--redialTries == 0) {
        dialResult = "BUSY";
        return false;
    }
    modemSend(sys, "");  // only the line end: one carriage return
    sys.screen.newLine();

    dialResult.clear();
    sys.screen.color(colour::Redial);
    const std::int32_t t = clockStamp(sys.clock);
    for (;;) {
        const double elapsed = secondsSince(t, dayClock(sys.clock));
        if (elapsed >= modem_timing::RedialWait) break;
        showRedialLine(sys, row, static_cast<long>(std::floor(modem_timing::RedialWait - elapsed)), redialTries);
        // The count goes down, and the wait ends, as a whole second from the stamp
        // begins. The modem is not read here, so its input does not end the wait.
        if (isCtrlC(sys.keyboard.waitKey(secondsToCountdownStep(sys.clock)))) {
            sys.screen.color(colour::Normal);
            dialResult = "NO CARRIER";
            return false;
        }
    }
    sys.screen.color(colour::Normal);
    return true;
}

}  // namespace

void modemDialer(Services& sys, const std::string& comDevice, const std::string& initString,
                 std::string& dialCommand) {
    modemPrepare(sys, comDevice, initString);
    int redialTries = DialAttempts;
    std::string dialResult;
    for (;;) {
        const std::int32_t sentAt = dial(sys, dialCommand);
        dialResult = readResult(sys, sentAt);
        if (dialResult != "BUSY" || !busyWait(sys, redialTries, dialResult)) break;
    }
    // The modem channel stays open, but the phone line is given back whatever the
    // result: a modem left online after CONNECT, or still dialing after Ctrl-C,
    // would hold the line, and no further call could ring through.
    freeLine(sys);
    dialCommand = dialResult;
}

}  // namespace zv
