#include "app/watch_services.hpp"

#include <algorithm>

#include "app/error_screen.hpp"

namespace zv {

void Heartbeat::beat() {
    if (interval_ <= 0) return;
    const double now = dayClock(clock_);
    // A reading before the last one is the next day.
    if (last_ >= 0 && now >= last_ && now - last_ < 1) return;
    last_ = now;
    manager_.alive();
}

double Heartbeat::cut(double seconds) {
    if (interval_ <= 0) return seconds;
    // Until the next ping is due, counted from the last one.
    const double since = last_ < 0 ? 0 : secondsBetween(last_, dayClock(clock_));
    return std::min(seconds, std::max(interval_ - since, 0.0));
}

double heartbeatInterval(std::optional<double> watchdogSeconds) {
    return watchdogSeconds && *watchdogSeconds > 0 ? *watchdogSeconds / 3 : 0;
}

bool waitUnlessStopped(StopRequest& stop, Heartbeat& heartbeat, double seconds, const std::vector<int>& wakeSources) {
    if (stop.requested()) return true;
    heartbeat.beat();
    stop.waitFor(heartbeat.cut(seconds), wakeSources);
    return stop.requested();
}

void WatchTrap::handle(const PlatformError& failure) {
    // Told once per fault, not once per retry.
    if (!failing_) events_.error(failure.code(), errorMessage(failure.code()), failure.what());
    failing_ = true;
    const double pause = nextPause_;
    nextPause_ = std::min(nextPause_ * 2, LongestPause);
    // The pause in waits that a stop ends and that are short enough to feed the watchdog.
    const double start = dayClock(clock_);
    for (double waited = 0; waited < pause; waited = secondsBetween(start, dayClock(clock_)))
        if (waitUnlessStopped(stop_, heartbeat_, pause - waited, {})) throw BackToMainMenu{};
    if (stop_.requested()) throw BackToMainMenu{};
    // Fed once more before the operation runs again, which may take its time.
    heartbeat_.beat();
}

void WatchTrap::recovered() {
    if (!failing_) return;
    failing_ = false;
    nextPause_ = FirstPause;
    events_.recovered();
}

DialResult WatchPagerConsole::wait(double seconds, int modemFd) {
    std::vector<int> sources;
    if (modemFd >= 0) sources.push_back(modemFd);
    return waitUnlessStopped(stop_, heartbeat_, seconds, sources) ? DialResult::Stopped : DialResult::None;
}

}  // namespace zv
