#include "dialer/dialer_call.hpp"

#include <cmath>
#include <cstdio>

#include "base/blank_text.hpp"
#include "dialer/call_console.hpp"
#include "log/log_line.hpp"
#include "modem/modem_session.hpp"
#include "modem/modem_timing.hpp"
#include "modem/reply_lines.hpp"
#include "modem/result_codes.hpp"
#include "ui/key_text.hpp"
#include "ui/notice_screen.hpp"
#include "ui/port_check.hpp"

namespace zv {

namespace {

const char* const CallRow = "CALL IN PROGRESS  ";

enum class Outcome { Dialled, Failed, Cancelled };

// Takes every key waiting; true when a Ctrl-C was among them.
bool ctrlCTyped(Keyboard& keyboard) {
    bool typed = false;
    for (std::string k = keyboard.poll(); !k.empty(); k = keyboard.poll()) typed |= isCtrlC(k);
    return typed;
}

void hangUp(ModemLine line) { modemSend(line, "ATH0"); }

// Reads the modem's replies to the dial command. Only whole lines are looked up as
// results (ReplyLines): the echo of the command comes in a character at a time on
// a slow line, and a digit of the number must not pass for a result. A result that
// arrives in one burst together with the echo is still seen.
Outcome readDialResult(Services& sys, std::string& result) {
    const std::int32_t sent = clockStamp(sys.clock);
    ReplyLines lines;
    for (;;) {
        // Until a key, the modem's next input or the end of the dial's time.
        const double left = secondsLeft(sys.clock, sent, modem_timing::DialLimit);
        if (isCtrlC(waitKeyOrReply(sys.keyboard, sys.serial, left))) return Outcome::Cancelled;
        if (dialTimedOut(sys.clock, sent)) {
            result = noAnswerText();
            return Outcome::Failed;
        }
        const std::string burst = takeBurst(sys.serial, sys.trap);
        if (burst.empty()) continue;
        sys.screen.printReply(burst);

        for (const std::string& line : lines.feed(burst)) {
            // Numeric or verbose: the modem may have been set either way.
            const DialResult code = resultOfLine(line);
            // OK or CONNECT: the number is dialled.
            if (code == DialResult::Ok || code == DialResult::Connect) return Outcome::Dialled;
            if (code != DialResult::None && code != DialResult::Ring) {
                result = resultText(code);
                return Outcome::Failed;
            }
        }
    }
}

void showCallTime(TextScreen& screen, int row, long seconds) {
    screen.locate(row, 1);
    screen.color(colour::Highlight);
    screen.print(CallRow + durationText(seconds) + "  PRESS ANY KEY WHEN THE CALL IS OVER");
    screen.color(colour::Normal);
}

void appendToLog(Files& files, ErrorTrap& trap, const std::string& logFileName, const std::string& line) {
    FileHandle out = trapped(trap, [&] { return files.openAppend(logFileName); });
    trapped(trap, [&] { files.writeLine(out, line); });
    trapped(trap, [&] { files.close(out); });
}

}  // namespace

std::string durationText(long seconds) {
    char buf[32];
    if (seconds >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(buf, sizeof buf, "%02ld:%02ld", seconds / 60, seconds % 60);
    return buf;
}

std::string callLogLine(const DialerEntry& entry, const LocalTime& start, long durationSeconds) {
    return logLine(entry.name, entry.number, start, durationText(durationSeconds));
}

bool placeCall(Services& sys, const DerivedSettings& derived, const DialerEntry& entry) {
    TextScreen& screen = sys.screen;
    const ModemLine line{sys.serial, sys.trap, sys.clock};
    // A call that could not be logged is not placed: the log line would fail on
    // every YES after the user had already talked.
    if (withoutBlanksAround(derived.logFileName).empty()) {
        noticeScreen(screen, sys.keyboard, "", "Select SETTINGS on the main menu and enter a LOG FILE NAME");
        return false;
    }
    // The port check of the ring monitor.
    if (checkedPortBase(sys, derived.comPort) == 0) return false;
    // Reset and initialize the modem.
    screen.color(colour::Normal);
    screen.clear();
    screen.color(colour::Highlight);
    screen.printLine("DIALING " + entry.name + "...");
    screen.color(colour::Normal);
    screen.printLine("Press [CTRL]C to cancel");
    ScreenEcho echo(screen);
    modemPrepare(line, derived.comDevice, derived.initString, echo);
    // A Ctrl-C typed while the modem was being reset cancels the call before anything
    // is dialled; the other keys typed meanwhile are thrown away.
    if (ctrlCTyped(sys.keyboard)) {
        hangUp(line);
        return false;
    }
    // Dial; the ";" keeps the modem in command mode so the handset carries the call.
    const std::string number = dialString(entry.number);
    modemSend(line, derived.dialPrefix + number + ";");
    std::string result;
    switch (readDialResult(sys, result)) {
    case Outcome::Cancelled: hangUp(line); return false;
    case Outcome::Failed:
        hangUp(line);
        screen.newLine();
        screen.printLine("THE CALL WAS NOT PLACED: " + result);
        screen.print("Press any key to continue...");
        waitForAnyKey(screen, sys.keyboard);
        return false;
    case Outcome::Dialled: break;
    }
    // The user picks up; the modem then leaves the line to the handset.
    screen.newLine();
    screen.printLine("PICK UP THE PHONE, THEN PRESS ANY KEY");
    if (isCtrlC(waitForAnyKey(screen, sys.keyboard))) {
        hangUp(line);
        return false;
    }
    hangUp(line);
    const LocalTime start = sys.clock.now();
    const std::int32_t startStamp = clockStamp(dayClockOf(start));
    // The call runs until a key; Ctrl-C ends it without a log line.
    const int row = screen.row();
    long seconds = 0;
    for (;;) {
        showCallTime(screen, row, seconds);
        // The time shown changes on a whole second of the clock (the start is a stamp).
        std::string k = sys.keyboard.waitKey(secondsToNextSecond(sys.clock));
        double elapsed = secondsSince(startStamp, dayClock(sys.clock));
        seconds = elapsed > 0 ? static_cast<long>(std::floor(elapsed)) : 0;
        if (isCtrlC(k)) {
            hangUp(line);
            return false;
        }
        if (!k.empty()) break;
    }
    // One line for the call log.
    appendToLog(sys.files, sys.trap, derived.logFileName, callLogLine(entry, start, seconds));
    return true;
}

}  // namespace zv
