#pragma once
// The services the watch mode hands the ring monitor in place of the terminal's.
//
// WatchKeyboard has no keys. Its reads pace the loops as a keyboard's do (a poll
// waits 10 ms on the clock; a wait blocks until its limit, a stop request or input
// on a wake source), keep the service manager's watchdog fed, and answer the one
// thing that matters: once a stop is requested they give Ctrl-C and ESC in turn, so
// that the waiting phase and the countdown (ESC) and a running pager call (Ctrl-C)
// all end. Until then a read gives "", as a keyboard's read without a key does,
// except a wait that nothing but a key could end (no limit, no wake source: the
// NO DIALTONE notice's wait for any key), which gives IdleKey at once, a key no
// routine acts on.
//
// WatchTrap asks nobody: it reports a failure once, then runs the operation again
// after a pause that grows from 5 s to 5 min, until it goes through, which it
// reports as recovered. A stop request during a pause gives up (BackToMainMenu).
#include <string>
#include <vector>

#include "base/error_trap.hpp"
#include "notify/event_sink.hpp"
#include "platform/clock/clock.hpp"
#include "platform/processes/service_manager.hpp"
#include "platform/processes/stop_request.hpp"
#include "platform/terminal/keyboard.hpp"

namespace zv {

// An extended key with scan code 0: no key of a PC keyboard, so nothing acts on it.
inline const std::string IdleKey = key::extended(0);

// Feeds the watchdog at most once a second.
class Heartbeat {
public:
    // The longest a wait may block without feeding it: a third of the service's
    // watchdog time (60 s), so that a late ping still comes in time.
    static constexpr double Interval = 20;

    Heartbeat(Clock& clock, ServiceManager& manager) : clock_(clock), manager_(manager) {}
    void beat();

private:
    Clock& clock_;
    ServiceManager& manager_;
    double last_ = -1;
};

class WatchKeyboard final : public Keyboard {
public:
    WatchKeyboard(Clock& clock, StopRequest& stop, Heartbeat& heartbeat)
        : clock_(clock), stop_(stop), heartbeat_(heartbeat) {}
    std::string poll() override;
    std::string waitKey(double seconds) override;
    void addWakeSource(int fd) override;
    void removeWakeSource(int fd) override;

private:
    std::string stopKey();

    Clock& clock_;
    StopRequest& stop_;
    Heartbeat& heartbeat_;
    bool escNext_ = false;
    std::vector<int> wakeSources_;
};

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

}  // namespace zv
