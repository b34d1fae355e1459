#pragma once
// What the watch mode has in place of a terminal and a person.
//
// Heartbeat feeds the service manager's watchdog, when systemd asked for one
// (WATCHDOG_USEC), at most once a second; each wait of the watch mode is cut to its
// interval so that a ping always comes in time. Without a watchdog nothing is fed
// and no wait is cut: the watch mode wakes only for the modem, the ring line, the
// call detector's and the modem preparation's deadlines, or a stop request.
//
// WatchTrap asks nobody: it reports a failure once, then runs the operation again
// after a pause that grows from 5 s to 5 min, until it goes through, which it
// reports as recovered. A stop request during a pause gives up (BackToMainMenu).
//
// WatchPagerConsole is the pager call's console: it shows nothing (the modem's echo
// is dropped), NO DIALTONE waits for nobody, and a stop request ends the call with
// the result STOPPED.
#include <optional>
#include <string>
#include <vector>

#include "base/error_trap.hpp"
#include "notify/event_sink.hpp"
#include "notify/pager_console.hpp"
#include "platform/clock/clock.hpp"
#include "platform/processes/service_manager.hpp"
#include "platform/processes/stop_request.hpp"

namespace zv {

class Heartbeat {
public:
    // interval: the longest a wait may block without feeding the watchdog; 0 when
    // there is no watchdog.
    Heartbeat(Clock& clock, ServiceManager& manager, double interval)
        : clock_(clock), manager_(manager), interval_(interval) {}
    // Feeds the watchdog, at most once a second.
    void beat();
    // A wait's limit, cut to the moment the next ping is due when there is a watchdog.
    double cut(double seconds);
    double interval() const { return interval_; }

private:
    Clock& clock_;
    ServiceManager& manager_;
    double interval_;
    double last_ = -1;
};

// The heartbeat's interval for the watchdog time the service manager asked for: a
// third of it, so that a late ping still comes in time. 0 when it asked for none.
double heartbeatInterval(std::optional<double> watchdogSeconds);

// Waits up to `seconds` for a stop request or input on one of the descriptors,
// feeding the watchdog. True when a stop is requested.
bool waitUnlessStopped(StopRequest& stop, Heartbeat& heartbeat, double seconds, const std::vector<int>& wakeSources);

class WatchTrap final : public ErrorTrap {
public:
    static constexpr double FirstPause = 5;
    static constexpr double LongestPause = 300;

    WatchTrap(Clock& clock, EventSink& events, StopRequest& stop, Heartbeat& heartbeat)
        : clock_(clock), events_(events), stop_(stop), heartbeat_(heartbeat) {}
    void handle(const PlatformError& failure) override;
    void recovered() override;

private:
    Clock& clock_;
    EventSink& events_;
    StopRequest& stop_;
    Heartbeat& heartbeat_;
    bool failing_ = false;
    double nextPause_ = FirstPause;
};

class WatchPagerConsole final : public PagerConsole {
public:
    WatchPagerConsole(StopRequest& stop, Heartbeat& heartbeat) : stop_(stop), heartbeat_(heartbeat) {}
    void write(std::string_view) override {}
    void burst(std::string_view) override {}
    void noDialtone() override {}
    void noAnswer() override {}
    void redialBegins() override {}
    void redialLine(long, int) override {}
    void redialEnds() override {}
    DialResult wait(double seconds, int modemFd) override;

private:
    StopRequest& stop_;
    Heartbeat& heartbeat_;
};

}  // namespace zv
