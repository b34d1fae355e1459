#include "dialer/dialer_call.hpp"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "base/blank_text.hpp"
#include "log/log_line.hpp"
#include "modem/modem_session.hpp"
#include "modem/modem_timing.hpp"
#include "modem/reply_lines.hpp"
#include "modem/result_codes.hpp"
#include "ui/notice_screen.hpp"
#include "ui/port_check.hpp"

namespace zv {

namespace {

const char* const CallRow = "CALL IN PROGRESS  ";

enum class Outcome { Dialled, Failed, Cancelled };

// Takes every key waiting; true when a Ctrl-C was among them.
bool ctrlCTyped(Services& sys) {
    bool typed = false;
    for (std::string k = sys.keyboard.poll(); !k.empty(); k = sys.keyboard.poll()) typed |= isCtrlC(k);
    return typed;
}

void hangUp(Services& sys) { modemSend(sys, "ATH0"); }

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
        if (isCtrlC(waitKeyOrReply(sys, left))) return Outcome::Cancelled;
        if (dialTimedOut(sys, sent)) {
            result = noAnswerText();
            return Outcome::Failed;
        }
        const std::string burst = takeBurst(sys);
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

void showCallTime(Services& sys, int row, long seconds) {
    sys.screen.locate(row, 1);
    sys.screen.color(colour::Highlight);
    sys.screen.print(CallRow + durationText(seconds) + "  PRESS ANY KEY WHEN THE CALL IS OVER");
    sys.screen.color(colour::Normal);
}

// A call that could not be logged is not placed: the log line would fail on every
// YES after the user had already talked. The port is checked as the ring monitor
// checks it.
bool readyToCall(Services& sys, const DerivedSettings& derived) {
    if (withoutBlanksAround(derived.logFileName).empty()) {
        noticeScreen(sys, "", "Select SETTINGS on the main menu and enter a LOG FILE NAME");
        return false;
    }
    return checkedPortBase(sys, derived.comPort) != 0;
}

void showDialing(TextScreen& screen, const DialerEntry& entry) {
    screen.color(colour::Normal);
    screen.clear();
    screen.color(colour::Highlight);
    screen.printLine("DIALING " + entry.name + "...");
    screen.color(colour::Normal);
    screen.printLine("Press [CTRL]C to cancel");
}

// Resets and initializes the modem under the DIALING screen. A Ctrl-C typed
// meanwhile cancels the call before anything is dialled (false); the other keys
// typed meanwhile are thrown away.
bool prepareModem(Services& sys, const DerivedSettings& derived, const DialerEntry& entry) {
    showDialing(sys.screen, entry);
    modemPrepare(sys, derived.comDevice, derived.initString);
    if (ctrlCTyped(sys)) {
        hangUp(sys);
        return false;
    }
    return true;
}

void showNotPlaced(Services& sys, const std::string& result) {
    sys.screen.newLine();
    sys.screen.printLine("THE CALL WAS NOT PLACED: " + result);
    sys.screen.print("Press any key to continue...");
    waitForAnyKey(sys);
}

// Dials the entry; the ";" keeps the modem in command mode so the handset carries
// the call. True when the number is dialled; a dial that failed is shown until a key.
bool dial(Services& sys, const DerivedSettings& derived, const DialerEntry& entry) {
    modemSend(sys, derived.dialPrefix + dialString(entry.number) + ";");
    std::string result;
    const Outcome outcome = readDialResult(sys, result);
    if (outcome == Outcome::Dialled) return true;
    hangUp(sys);
    if (outcome == Outcome::Failed) showNotPlaced(sys, result);
    return false;
}

// The user picks up; the modem then leaves the line to the handset. False when the
// user typed Ctrl-C instead.
bool handOverToThePhone(Services& sys) {
    sys.screen.newLine();
    sys.screen.printLine("PICK UP THE PHONE, THEN PRESS ANY KEY");
    const bool cancelled = isCtrlC(waitForAnyKey(sys));
    hangUp(sys);
    return !cancelled;
}

// The call runs until a key, its time shown on the row under the prompt: the whole
// seconds it lasted, none after a Ctrl-C, which ends it without a log line.
std::optional<long> timeTheCall(Services& sys, const LocalTime& start) {
    const std::int32_t startStamp = clockStamp(dayClockOf(start));
    const int row = sys.screen.row();
    long seconds = 0;
    for (;;) {
        showCallTime(sys, row, seconds);
        // The time shown changes on a whole second of the clock (the start is a stamp).
        const std::string k = sys.keyboard.waitKey(secondsToNextSecond(sys.clock));
        const double elapsed = secondsSince(startStamp, dayClock(sys.clock));
        seconds = elapsed > 0 ? static_cast<long>(std::floor(elapsed)) : 0;
        if (isCtrlC(k)) {
            hangUp(sys);
            return std::nullopt;
        }
        if (!k.empty()) return seconds;
    }
}

void appendToLog(Services& sys, const std::string& logFileName, const std::string& line) {
    Files& files = sys.files;
    FileHandle out = trapped(sys.trap, [&] { return files.openAppend(logFileName); });
    trapped(sys.trap, [&] { files.writeLine(out, line); });
    trapped(sys.trap, [&] { files.close(out); });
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
    if (!readyToCall(sys, derived)) return false;
    if (!prepareModem(sys, derived, entry)) return false;
    if (!dial(sys, derived, entry)) return false;
    if (!handOverToThePhone(sys)) return false;
    const LocalTime start = sys.clock.now();
    const std::optional<long> seconds = timeTheCall(sys, start);
    if (!seconds) return false;
    appendToLog(sys, derived.logFileName, callLogLine(entry, start, *seconds));
    return true;
}

}  // namespace zv
