/*
 * Turns levels and running counts into new rings by comparing each sample with the one kept from
 * before. begin() takes the counter's baseline for a waiting phase, and each look() moves the
 * baselines on.
 */
#include "notify/ring_sources.hpp"

#include <utility>

#include "modem/modem_session.hpp"

namespace zv {

RingSources::RingSources(Serial& serial, ErrorTrap& trap, std::uint16_t uartBase)
    : serial_(serial), ports_(serial), trap_(trap), uartBase_(uartBase), port_(comPortOf(uartBase)) {}

void RingSources::begin() {
    events_ = ringEvents();
    // Fed to the parser rather than thrown away, so a line cut off here can still be completed;
    // only its rings are dropped.
    if (serial_.channelOpen()) modem_.feed(takeBurst(serial_, trap_));
    modem_.takeRings();
}

void RingSources::arm() {
    if (!ringWatch_) ringWatch_ = serial_.watchRingIndicator();
}

void RingSources::disarm() { ringWatch_.reset(); }

std::vector<int> RingSources::wakeFds() const {
    std::vector<int> fds;
    if (const int fd = serial_.channelFd(); fd >= 0) fds.push_back(fd);
    if (ringWatch_) fds.push_back(ringWatch_->wakeFd());
    return fds;
}

RingSources::Heard RingSources::look() {
    Heard heard;
    if (ringWatch_) ringWatch_->acknowledge();  // changes from here on wake the next wait
    // The level starts as off, so a line already on at the first look counts as a ring.
    const bool was = std::exchange(indicatorOn_, ringIndicator());
    const bool cameOn = indicatorOn_ && !was;
    const long events = ringEvents();
    const bool counted = std::exchange(events_, events) != events;
    if (serial_.channelOpen()) {
        heard.bytes = takeBurst(serial_, trap_);
        heard.reports = modem_.feed(heard.bytes);
    }
    heard.reportedRings = modem_.takeRings();
    // A counter that went from 4 to 7 still gives one line ring.
    heard.lineRing = cameOn || counted;
    return heard;
}

bool RingSources::reopened() { return std::exchange(trap_.retried, false); }

bool RingSources::ringIndicator() {
    const std::uint16_t status = trapped(trap_, [&] { return ports_.readUartStatus(uartBase_); });
    return testBit(status, RingIndicatorBit);
}

long RingSources::ringEvents() {
    return trapped(trap_, [&] { return serial_.ringIndicatorChanges(port_); });
}

}  // namespace zv
