#include "notify/modem_dialer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "platform/blank_text.hpp"
#include "platform/keyboard.hpp"

namespace zv {

namespace {

constexpr int DialAttempts = 10;
constexpr double CommandSettle = 3;  // after the initialisation string and after each dial command
constexpr double ReplyWait = 1;      // before ModemReply drains the modem's answer
constexpr double ReplyPace = 0.15;   // per character ModemReply drains
constexpr double RedialWait = 30;
// A dial that no result code has decided by then has failed: the modem may have
// answered "0" to a dial ending in ";", or hidden its code in the burst of its echo,
// and the notifier must not stand still for good.
constexpr double DialLimit = 90;

const char* const RedialTail = "TRIES REMAINING.  PRESS [CTRL]C to CANCEL.    ";

// Each serial operation goes through the error trap, so YES runs it again.
void send(Services& sys, const std::string& line) {
    trapped(sys.trap, [&] { sys.serial.writeLine(line); });
}
int waiting(Services& sys) {
    return trapped(sys.trap, [&] { return sys.serial.received(); });
}
char takeOne(Services& sys) {
    return trapped(sys.trap, [&] { return sys.serial.take(); });
}

void settle(Services& sys, double seconds) { waitUntil(sys.clock, clockStamp(sys.clock), seconds); }

// Reads one key; every key but Ctrl-C is thrown away.
bool ctrlC(Services& sys) { return sys.keyboard.poll() == std::string(1, static_cast<char>(key::CtrlC)); }

// Step 5: one dial attempt. Returns the stamp of the moment the dial command went out.
std::int32_t dial(Services& sys, std::string& dialCommand) {
    dialCommand = withoutTrailingBlanks(dialCommand);
    send(sys, "\r");  // an empty line: two carriage returns in all
    modemReply(sys);
    send(sys, dialCommand);
    const std::int32_t sentAt = clockStamp(sys.clock);
    waitUntil(sys.clock, sentAt, CommandSettle);
    return sentAt;
}

void showNoDialtone(Services& sys) {
    sys.screen.print("AN ERROR HAS OCCURRED:");
    sys.screen.printLine("NO DIALTONE");
    sys.screen.print("Press any key to continue...");
    waitForKey(sys.keyboard);
}

// Step 6: reads result codes until one decides the dial. Gives "BUSY" for busy
// handling, or the word the dialer finishes with.
std::string readResult(Services& sys, std::int32_t sentAt) {
    for (;;) {
        if (ctrlC(sys)) return "NO CARRIER";
        if (waiting(sys) > 0) {
            const std::string burst = takeBurst(sys);
            sys.screen.printReply(burst);
            const std::string word = resultForCode(burst.front());
            if (word == "NO DIALTONE") showNoDialtone(sys);
            if (!word.empty() && word != "RING") return word;  // RING keeps reading
        }
        if (secondsSince(sentAt, dayClock(sys.clock)) >= DialLimit) {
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
    send(sys, "");  // only the line end: one carriage return
    sys.screen.newLine();

    dialResult.clear();
    sys.screen.color(11, 0);
    const std::int32_t t = clockStamp(sys.clock);
    for (;;) {
        const double elapsed = secondsSince(t, dayClock(sys.clock));
        if (elapsed >= RedialWait) break;
        showRedialLine(sys, row, static_cast<long>(std::floor(RedialWait - elapsed)), redialTries);
        if (ctrlC(sys)) {
            sys.screen.color(7, 0);
            dialResult = "NO CARRIER";
            return false;
        }
    }
    sys.screen.color(7, 0);
    return true;
}

}  // namespace

std::string takeBurst(Services& sys) {
    std::string burst;
    while (waiting(sys) > 0) burst += takeOne(sys);
    std::replace(burst.begin(), burst.end(), '\b', ' ');
    return burst;
}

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
    dialCommand = dialResult;  // the modem channel stays open
}

void modemPrepare(Services& sys, const std::string& comDevice, const std::string& initString) {
    trapped(sys.trap, [&] {
        if (sys.serial.channelOpen()) sys.serial.closeChannel();
    });
    trapped(sys.trap, [&] { sys.serial.openChannel(comDevice); });

    send(sys, "ATZ0\r");  // the modem receives ATZ0 and two carriage returns
    modemReply(sys);

    send(sys, initString + "\r");
    settle(sys, CommandSettle);
    modemReply(sys);
}

void modemReply(Services& sys) {
    settle(sys, ReplyWait);
    while (waiting(sys) > 0) {
        settle(sys, ReplyPace);
        const char c = takeOne(sys);
        sys.screen.channelWrite(std::string_view(&c, 1));
    }
}

std::string resultForCode(char first) {
    switch (first) {
    case '1': return "CONNECT";
    case '2': return "RING";
    case '3': return "NO CARRIER";
    case '4': return "ERROR";
    case '5': return "CONNECT";
    case '6': return "NO DIALTONE";
    case '7': return "BUSY";
    default: return "";
    }
}

}  // namespace zv
