#include "notify/ring_sources.hpp"

#include <sys/ioctl.h>

#include <utility>

#include "modem/modem_session.hpp"

namespace zv {

namespace {
constexpr int RingIndicatorBit = 6;
}

RingSources::RingSources(Services& sys, std::uint16_t uartBase)
    : trap_(sys.trap), sys_{sys.screen, sys.keyboard, sys.clock, sys.files, sys.serial, trap_}, uartBase_(uartBase) {}

void RingSources::begin() {
    events_ = ringEvents();
    modemRings();
}

void RingSources::arm() {
    const int fd = sys_.serial.channelFd();
    if (fd < 0 || modemWake_) return;
    // Only a device with modem lines has a ring indicator to watch (a pty has none,
    // and a watch would sample it for nothing).
    int lines = 0;
    if (::ioctl(fd, TIOCMGET, &lines) == 0) {
        lineWatch_.emplace(fd, TIOCM_RNG);
        lineWake_.emplace(sys_.keyboard, lineWatch_->wakeFd());
    }
    modemWake_.emplace(sys_.keyboard, fd);
}

void RingSources::disarm() {
    modemWake_.reset();
    lineWake_.reset();
    lineWatch_.reset();
}

bool RingSources::look() {
    if (lineWatch_) lineWatch_->acknowledge();  // changes from here on wake the next wait
    const bool was = std::exchange(indicatorOn_, ringIndicator());
    const bool cameOn = indicatorOn_ && !was;
    const long events = ringEvents();
    const bool counted = std::exchange(events_, events) != events;
    const bool reported = modemRings() > 0;
    return cameOn || counted || reported;
}

void RingSources::absorb() {
    indicatorOn_ = ringIndicator();
    events_ = ringEvents();
    modemRings();
}

bool RingSources::reopened() { return std::exchange(trap_.retried, false); }

bool RingSources::ringIndicator() {
    const std::uint16_t status = trapped(sys_.trap, [&] { return sys_.serial.readUartStatus(uartBase_); });
    return testBit(status, RingIndicatorBit);
}

long RingSources::ringEvents() {
    return trapped(sys_.trap, [&] { return sys_.serial.ringEvents(uartBase_); });
}

// Feeds what the modem sent to the parser; the rings it reported.
int RingSources::modemRings() {
    if (sys_.serial.channelOpen()) modem_.feed(takeBurst(sys_));
    return modem_.takeRings();
}

}  // namespace zv
