#include "modem/modem_session.hpp"

#include <algorithm>
#include <string_view>

#include "modem/modem_timing.hpp"

namespace zv {

namespace {

int waiting(ModemLine line) {
    return trapped(line.trap, [&] { return line.serial.received(); });
}
char takeOne(ModemLine line) {
    return trapped(line.trap, [&] { return line.serial.take(); });
}

// Echoes what the modem has sent, one character each `pace` seconds. False when a
// pause was cut short.
bool echoReply(ModemLine line, ReplyEcho& echo, double pace) {
    while (waiting(line) > 0) {
        if (pace > 0 && !echo.pause(line.clock, clockStamp(line.clock), pace)) return false;
        const char c = takeOne(line);
        echo.write(std::string_view(&c, 1));
    }
    return true;
}

// A command and its reply, after `settling` seconds when it has some.
bool command(ModemLine line, const std::string& text, double settling, ReplyEcho& echo) {
    modemSend(line, text);
    if (settling > 0 && !echo.pause(line.clock, clockStamp(line.clock), settling)) return false;
    return modemReply(line, echo);
}

}  // namespace

void modemSend(ModemLine line, const std::string& text) {
    trapped(line.trap, [&] { line.serial.writeLine(text); });
}

void openChannelAnew(ModemLine line, const std::string& comDevice) {
    trapped(line.trap, [&] {
        if (line.serial.channelOpen()) line.serial.closeChannel();
    });
    trapped(line.trap, [&] { line.serial.openChannel(comDevice); });
}

bool modemReset(ModemLine line, const std::string& initString, ReplyEcho& echo) {
    ChannelLoss loss(line.trap, line.serial);
    const ModemLine watched = loss.in(line);
    for (;;) {
        loss.forget();
        // The modem receives ATZ0 and two carriage returns.
        if (!command(watched, "ATZ0\r", 0, echo)) return false;
        if (loss.happened()) continue;
        if (!command(watched, initString + "\r", modem_timing::CommandSettle, echo)) return false;
        if (!loss.happened()) return true;
    }
}

bool modemPrepare(ModemLine line, const std::string& comDevice, const std::string& initString, ReplyEcho& echo) {
    openChannelAnew(line, comDevice);
    return modemReset(line, initString, echo);
}

bool modemReply(ModemLine line, ReplyEcho& echo) {
    if (!echo.pause(line.clock, clockStamp(line.clock), modem_timing::ReplyWait)) return false;
    return echoReply(line, echo, modem_timing::ReplyPace);
}

std::string takeBurst(Serial& serial, ErrorTrap& trap) {
    std::string burst;
    while (trapped(trap, [&] { return serial.received(); }) > 0) burst += trapped(trap, [&] { return serial.take(); });
    std::replace(burst.begin(), burst.end(), '\b', ' ');
    return burst;
}

bool dialTimedOut(Clock& clock, std::int32_t sentAt) {
    return secondsSince(sentAt, dayClock(clock)) >= modem_timing::DialLimit;
}

void freeLine(ModemLine line, ReplyEcho& echo) {
    if (!line.serial.channelOpen()) return;
    trapped(line.trap, [&] { line.serial.hangUp(modem_timing::HangUpPulse); });
    // The drop itself gave the modem its time to answer; the pager call's own steps
    // are over, so what it said is only shown.
    echoReply(line, echo, 0);
}

std::string noAnswerText() {
    return "THE MODEM GAVE NO ANSWER IN " + std::to_string(static_cast<int>(modem_timing::DialLimit)) + " SECONDS";
}

}  // namespace zv
