#include "modem/modem_session.hpp"

#include <algorithm>
#include <string_view>

#include "modem/modem_timing.hpp"

namespace zv {

namespace {

int waiting(Services& sys) {
    return trapped(sys.trap, [&] { return sys.serial.received(); });
}
char takeOne(Services& sys) {
    return trapped(sys.trap, [&] { return sys.serial.take(); });
}

// Echoes what the modem has sent, one character each `pace` seconds.
void echoReply(Services& sys, double pace) {
    while (waiting(sys) > 0) {
        if (pace > 0) settle(sys, pace);
        const char c = takeOne(sys);
        sys.screen.channelWrite(std::string_view(&c, 1));
    }
}

}  // namespace

void settle(Services& sys, double seconds) { waitUntil(sys.clock, clockStamp(sys.clock), seconds); }

void modemSend(Services& sys, const std::string& line) {
    trapped(sys.trap, [&] { sys.serial.writeLine(line); });
}

void modemPrepare(Services& sys, const std::string& comDevice, const std::string& initString, Replies replies) {
    trapped(sys.trap, [&] {
        if (sys.serial.channelOpen()) sys.serial.closeChannel();
    });
    trapped(sys.trap, [&] { sys.serial.openChannel(comDevice); });

    modemSend(sys, "ATZ0\r");  // the modem receives ATZ0 and two carriage returns
    modemReply(sys, replies);

    modemSend(sys, initString + "\r");
    settle(sys, modem_timing::CommandSettle);
    modemReply(sys, replies);
}

void modemReply(Services& sys, Replies replies) {
    settle(sys, modem_timing::ReplyWait);
    if (replies == Replies::Hidden)
        takeBurst(sys);
    else
        echoReply(sys, modem_timing::ReplyPace);
}

std::string takeBurst(Services& sys) {
    std::string burst;
    while (waiting(sys) > 0) burst += takeOne(sys);
    std::replace(burst.begin(), burst.end(), '\b', ' ');
    return burst;
}

std::string waitKeyOrReply(Services& sys, double seconds) {
    // Asked each time: a failure the user answered with YES may have opened the
    // channel anew on another descriptor.
    const int modem = sys.serial.channelFd();
    if (modem < 0) return sys.keyboard.waitKey(seconds);
    const WakeSource wake(sys.keyboard, modem);
    return sys.keyboard.waitKey(seconds);
}

bool dialTimedOut(Services& sys, std::int32_t sentAt) {
    return secondsSince(sentAt, dayClock(sys.clock)) >= modem_timing::DialLimit;
}

std::string noAnswerText() {
    return "THE MODEM GAVE NO ANSWER IN " + std::to_string(static_cast<int>(modem_timing::DialLimit)) + " SECONDS";
}

void freeLine(Services& sys) {
    if (!sys.serial.channelOpen()) return;
    trapped(sys.trap, [&] { sys.serial.dropLine(modem_timing::LineDrop); });
    // The drop itself gave the modem its time to answer; the pager call's own steps
    // are over, so what it said is only shown.
    echoReply(sys, 0);
}

}  // namespace zv
