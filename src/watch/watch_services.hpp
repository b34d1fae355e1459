#pragma once
// What the watch mode has in place of a terminal and a person.
//
// Heartbeat feeds the service manager's watchdog, when systemd asked for one
// (WATCHDOG_USEC), once each interval (a third of the watchdog's time), on the
// monotonic clock; each wait of the watch mode is cut to the moment the next ping
// is due, and a ping goes out whenever that moment has come, so the cut and the
// feed agree and no wait is ever cut to nothing. Without a watchdog nothing is fed
// and no wait is cut: the watch mode wakes only for the modem, the ring line, the
// call detector's and the modem preparation's deadlines, or a stop request. A
// manager that stopped reading its socket is told once, as a warning.
//
// WatchClock is the watch mode's clock: its sleeps (the modem session's settling
// and reply pauses) are waits that feed the watchdog and attend to the on-call and
// on-ring programs, so a pause of seconds is no gap in the pings.
//
// WatchTrap asks nobody: it reports a failure once (and again only when a retry
// fails for another reason), then runs the operation again after a pause that
// grows from 5 s to 5 min, until it goes through, which it reports as recovered. A stop request during a pause gives up
// (BackToMainMenu).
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
    // A ping this close to its moment goes out already: a wait that ends a hair
    // early (the clock's rounding) feeds instead of waiting once more for nothing.
    static constexpr double Slack = 0.001;

    // interval: the longest a wait may block without feeding the watchdog; 0 when
    // there is no watchdog. events: where a full notify socket is told (none: untold).
    Heartbeat(Clock& clock, ServiceManager& manager, double interval, EventSink* events = nullptr)
        : clock_(clock), manager_(manager), interval_(interval), events_(events) {}
    // Feeds the watchdog when a ping is due (the first beat always is), and tells
    // the first message the manager's socket did not take.
    void beat();
    // A wait's limit, cut to the moment the next ping is due when there is a watchdog.
    double cut(double seconds);
    double interval() const { return interval_; }

private:
    bool due(double now) const;

    Clock& clock_;
    ServiceManager& manager_;
    double interval_;
    EventSink* events_;
    bool fed_ = false;
    double last_ = 0;  // monotonic, of the last ping
};

// The watch mode's clock over the system's: the time as it reads it, and sleeps
// that are waits of the stop request, cut for the heartbeat and fed. A sleep lasts
// its whole time also when a stop is requested: the routine that sleeps checks for
// the stop itself.
class WatchClock final : public Clock {
public:
    WatchClock(Clock& clock, StopRequest& stop, Heartbeat& heartbeat)
        : clock_(clock), stop_(stop), heartbeat_(heartbeat) {}
    LocalTime now() override { return clock_.now(); }
    double monotonic() override { return clock_.monotonic(); }
    void sleep(double seconds) override;

private:
    Clock& clock_;
    StopRequest& stop_;
    Heartbeat& heartbeat_;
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
    int toldCode_ = 0;  // of the failure told last
    std::string toldDetail_;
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
