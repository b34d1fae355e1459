#include "modem/modem_probe.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/error_messages.hpp"
#include "base/error_trap.hpp"

namespace zv {

namespace {

// Seconds each command is given for its result; the first AT is sent twice, as a
// modem just opened may miss it, so a silent modem is given up after AnswerWait x 2.
constexpr double AnswerWait = 2;
constexpr double ResetWait = 3;  // ATZ: a modem reloads its profile first
constexpr double PollStep = 0.02;
constexpr double TalkLimit = 5;  // times a command's wait, while the modem goes on sending

// The string the settings need: no echo, numeric result codes (the pager call
// reads those), and the caller ID command.
constexpr std::string_view InitBase = "ATE0V0";

const std::vector<std::string_view> IdentityQuestions{"ATI0", "ATI3", "AT+GMI", "AT+GMM", "AT+GMR"};

enum class Final { None, Ok, Error };

// The final result a line is: OK or ERROR in words, 0 or 4 in numbers where the
// modem may still answer so, a GSM module's +CME ERROR. An answer line that only
// begins with a digit ("56000") is no result.
Final finalResult(const std::string& line, bool numbersToo) {
    if (line == "OK" || (numbersToo && line == "0")) return Final::Ok;
    if (line == "ERROR" || line.starts_with("+CME ERROR") || (numbersToo && line == "4")) return Final::Error;
    return Final::None;
}

// One command and what came back before its result.
struct Exchange {
    Final result = Final::None;  // None: no result in time
    std::vector<std::string> lines;
    bool echoed = false;
    std::string resultLine;
};

class ProbeLine {
public:
    ProbeLine(Serial& serial, Clock& clock) : serial_(serial), clock_(clock) {}

    // Sends the command and reads lines until its result or the end of `seconds`.
    Exchange ask(const std::string& command, double seconds, bool numbersToo) {
        serial_.writeLine(command);
        Exchange e;
        // At 300 bit/s a long answer takes seconds: the wait is for the modem's
        // silence, up to a limit for one that never stops talking.
        const double start = clock_.monotonic();
        double until = start + seconds;
        for (;;) {
            if (serial_.received() > 0) until = std::min(clock_.monotonic() + seconds, start + TalkLimit * seconds);
            while (serial_.received() > 0) {
                const char c = serial_.take();
                if (c != '\r' && c != '\n') {
                    partial_ += c;
                    continue;
                }
                const std::string line = std::exchange(partial_, {});
                if (line.empty()) continue;
                if (line == command) {
                    e.echoed = true;
                    continue;
                }
                e.result = finalResult(line, numbersToo);
                if (e.result != Final::None) {
                    e.resultLine = line;
                    return e;
                }
                e.lines.push_back(line);
            }
            if (clock_.monotonic() >= until) {
                partial_.clear();  // the rest of an unfinished line is this answer's, not the next one's
                return e;
            }
            clock_.sleep(PollStep);
        }
    }

private:
    Serial& serial_;
    Clock& clock_;
    std::string partial_;
};

std::string withAt(std::string_view command) { return "AT" + std::string(command); }

// The first command the modem takes, trying the families in order.
void findCallerId(ProbeLine& line, ProbeReport& report) {
    for (const CallerIdCommand& c : callerIdCommands()) {
        const bool taken = line.ask(withAt(c.command), AnswerWait, false).result == Final::Ok;
        report.callerIdTried.emplace_back(withAt(c.command), taken);
        if (!taken) continue;
        report.callerId = std::string(c.command);
        report.callerIdIsRegister = c.sRegister;
        // A GSM module told AT+CRC=1 reports a voice call's ring as +CRING: VOICE,
        // which says that a call rings, not a fax or data; it counts as RING does.
        if (c.command == "+CLIP=1") {
            const bool cring = line.ask("AT+CRC=1", AnswerWait, false).result == Final::Ok;
            report.callerIdTried.emplace_back("AT+CRC=1", cring);
            if (cring) report.callerId = "+CRC=1;+CLIP=1";
        }
        return;
    }
}

void runProbe(Serial& serial, Clock& clock, int port, const std::string& comDevice, ProbeReport& report) {
    if (serial.channelOpen()) serial.closeChannel();
    serial.openChannel(comDevice);
    ProbeLine line(serial, clock);

    // Does it answer at all, and how.
    Exchange hello = line.ask("AT", AnswerWait, true);
    if (hello.result == Final::None) hello = line.ask("AT", AnswerWait, true);
    if (hello.result == Final::None) {
        report.failure = "the modem gave no answer to AT in " + std::to_string(static_cast<int>(2 * AnswerWait)) +
                         " seconds (is it on, cabled, and set to this port?)";
        return;
    }
    report.answered = true;
    report.numbers = hello.resultLine == "0" || hello.resultLine == "4";
    report.echo = hello.echoed;

    // From here on, answers in words without echo.
    line.ask("ATE0V1", AnswerWait, true);

    for (std::string_view question : IdentityQuestions) {
        const Exchange e = line.ask(std::string(question), AnswerWait, false);
        report.identity.push_back({std::string(question), e.lines, e.result == Final::Error, e.result == Final::None});
    }

    findCallerId(line, report);
    report.initString = std::string(InitBase) + report.callerId;

    report.carriesModemLines = serial.carriesModemLines(port);
    report.lines = serial.modemLines(port);

    // The string as the settings will send it: in numbers from its V0 on.
    report.initTaken = line.ask(report.initString, AnswerWait, true).result == Final::Ok;

    line.ask("ATZ", ResetWait, true);
}

std::string onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

const std::vector<CallerIdCommand>& callerIdCommands() {
    static const std::vector<CallerIdCommand> commands{
        {"+VCID=1", "the standard command: most voice modems and USB modems"},
        {"#CID=1", "Rockwell chips and many external modems"},
        {"%CCID=1", "some modems"},
        {"#CC1", "some modems"},
        {"*ID1", "some modems"},
        {"+CLIP=1", "GSM and 3G modules"},
        {"S40.2=1", "ZyXEL modems, bit 2 of S40", true},
        {"S153=6", "ISDN terminal adapters, S153", true},
    };
    return commands;
}

ProbeReport probeModem(Serial& serial, Clock& clock, int port, const std::string& comDevice) {
    ProbeReport report;
    try {
        runProbe(serial, clock, port, comDevice, report);
    } catch (const PlatformError& failure) {
        report.failure = errorMessage(failure.code()) + " (" + failure.what() + ")";
    }
    try {
        serial.closeChannel();
    } catch (const PlatformError&) {
        // A device that is gone is closed all the same.
    }
    return report;
}

std::vector<std::string> probeText(const ProbeReport& report) {
    std::vector<std::string> text;
    if (!report.answered) return text;
    text.push_back(std::string("RESULT CODES: ") + (report.numbers ? "numbers (0)" : "words (OK)") + ", echo " +
                   onOff(report.echo) + " as the modem's stored profile has them");
    for (const ProbeReport::Answer& a : report.identity) {
        if (a.timedOut) {
            text.push_back(a.command + ": (no answer)");
        } else if (a.error) {
            text.push_back(a.command + ": (ERROR)");
        } else if (a.lines.empty()) {
            text.push_back(a.command + ": (nothing)");
        } else {
            for (std::size_t i = 0; i < a.lines.size(); ++i)
                text.push_back((i == 0 ? a.command + ": " : std::string(a.command.size() + 2, ' ')) + a.lines[i]);
        }
    }
    if (!report.failure.empty() && report.callerIdTried.empty()) return text;
    std::string tried;
    for (const auto& [command, taken] : report.callerIdTried)
        tried += (tried.empty() ? "" : ", ") + command + (taken ? " OK" : " ERROR");
    text.push_back("CALLER ID COMMANDS: " + tried);
    if (report.callerId.empty()) {
        text.emplace_back("CALLER ID: none of them was taken; rings are counted, callers are not named");
    } else {
        for (const CallerIdCommand& c : callerIdCommands())
            if (report.callerId.ends_with(c.command))
                text.push_back("CALLER ID: AT" + report.callerId + " (" + std::string(c.family) + ")");
        if (report.callerIdIsRegister)
            text.emplace_back("  an S register: many modems take any; the manual says if it is caller ID");
    }
    if (report.carriesModemLines) {
        const ModemLines& l = report.lines;
        text.push_back("MODEM LINES: DSR " + onOff(l.dataSetReady) + ", CTS " + onOff(l.clearToSend) + ", DCD " +
                       onOff(l.carrierDetect) + ", RI " + onOff(l.ringIndicator));
        if (!l.dataSetReady || !l.clearToSend)
            text.emplace_back("  DSR or CTS is off: not wired in the cable, or the modem does not raise it");
        if (l.carrierDetect)
            text.emplace_back("  DCD on with no call: the modem holds it so (AT&C1: it follows the carrier)");
        text.emplace_back("  RI is on only while it rings; where it is not wired, RING reports count");
    } else {
        text.emplace_back("MODEM LINES: none on this device (a pseudo-terminal, a network modem)");
        text.emplace_back("  rings are counted from the modem's RING reports");
    }
    // A probe cut short offers no string: what it would hold is not known.
    if (!report.failure.empty()) return text;
    if (!report.initTaken) text.push_back("CHECK: the modem did not answer " + report.initString + " with 0");
    text.push_back("MODEM INITIALIZATION: " + report.initString);
    return text;
}

}  // namespace zv
