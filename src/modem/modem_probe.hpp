#pragma once
// The modem probe (zadovazi --probe): finds what a modem needs before the user
// fills in MODEM INITIALIZATION.
//
// How this works: the channel is opened on the port as the pager call opens it
// (locked, exclusive). "AT" shows whether the modem answers at all, and in words
// (OK) or numbers (0) as its stored profile has it; then ATE0V1 makes every
// answer a line of text ending in OK or ERROR. The modem is asked who it is (ATI0,
// ATI3, AT+GMI, AT+GMM, AT+GMR), and the caller ID commands of the families are
// tried in turn until one is taken (OK); a GSM module's AT+CLIP=1 brings AT+CRC=1
// along where it is taken too. The string for the settings, ATE0V0 and that
// command, is sent once to see it taken as a whole. The modem lines are read
// while the channel is open; ATZ puts the modem back as it was found, and the
// channel is closed. Nothing is ever dialled.
//
// Every wait has its limit on the clock, so a modem that says nothing is given up
// within seconds; a serial failure (no device, a port another program holds, a
// modem that vanishes) ends the probe with its reason. The report holds the
// modem's own bytes as they came: whoever shows them draws them as glyphs.
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/clock.hpp"
#include "platform/serial/serial.hpp"

namespace zv {

// A caller ID command some modem family takes, in the order the probe tries them.
struct CallerIdCommand {
    std::string_view command;  // after "AT": "+VCID=1"
    std::string_view family;   // who takes it, for the report
    bool sRegister = false;    // an S register, which many modems take whatever it means
};

// Every command the probe tries, first to last.
const std::vector<CallerIdCommand>& callerIdCommands();

struct ProbeReport {
    // The modem answered AT (OK or 0). False with `failure` saying why not.
    bool answered = false;
    // Why the probe could not finish ("" when it did).
    std::string failure;
    bool numbers = false;  // its stored profile answers in numbers (0) rather than words (OK)
    bool echo = false;     // and echoes what it is sent
    // Each question and its answer lines ("ERROR", or none when it gave no answer in time).
    struct Answer {
        std::string command;
        std::vector<std::string> lines;
        bool error = false;
        bool timedOut = false;
    };
    std::vector<Answer> identity;
    // The caller ID commands tried, each with whether it was taken, in order.
    std::vector<std::pair<std::string, bool>> callerIdTried;
    std::string callerId;  // the command kept ("" for none)
    bool callerIdIsRegister = false;
    bool carriesModemLines = false;
    ModemLines lines;
    bool initTaken = false;  // the whole initialization string answered 0
    // "ATE0V0" and the caller ID command: MODEM INITIALIZATION in SETTINGS.
    std::string initString;
};

// Probes the modem on COMn (`comDevice`, "COMn:"). Never raises: a failure is in
// the report.
ProbeReport probeModem(Serial& serial, Clock& clock, int port, const std::string& comDevice);

// The report as lines of text for the user, ending with "MODEM INITIALIZATION: ..."
// (none for a modem that did not answer; a probe cut short by a failure tells what
// it had found, without the string); the modem's answers in it are its own bytes.
std::vector<std::string> probeText(const ProbeReport& report);

}  // namespace zv
