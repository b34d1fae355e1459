#include "watch/watch_services.hpp"

#include <algorithm>

#include "base/error_messages.hpp"

namespace zv {

bool Heartbeat::due(double now) const { return !fed_ || now - last_ >= interval_ - Slack; }

void Heartbeat::beat() {
    if (interval_ > 0) {
        const double now = clock_.monotonic();
        if (due(now)) {
            fed_ = true;
            last_ = now;
            manager_.alive();
        }
    }
    // Whatever message it was (a ping, a status line), the first one dropped is told.
    if (events_)
        if (const std::string notice = manager_.takeDropNotice(); !notice.empty())
            events_->tell(WarningEvent{"SERVICE MANAGER NOT READING", notice});
}

double Heartbeat::cut(double seconds) {
    if (interval_ <= 0) return seconds;
    const double now = clock_.monotonic();
    // Due now (no beat since it came): the wait is the beat's to end, not this one's.
    if (due(now)) return std::min(seconds, interval_);
    // Until the next ping is due, counted from the last one.
    return std::min(seconds, last_ + interval_ - now);
}

void WatchClock::sleep(double seconds) {
    if (!(seconds > 0)) return;  // also a NaN
    const double end = clock_.monotonic() + seconds;
    for (double left = seconds; left > 0; left = end - clock_.monotonic()) {
        heartbeat_.beat();
        const double limit = heartbeat_.cut(left);
        // A pending stop would end every wait at once: the rest is slept plainly.
        if (stop_.requested())
            clock_.sleep(limit);
        else
            stop_.waitFor(limit, {});
    }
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
    // Told once per fault, not once per retry; a retry that fails for another
    // reason (the device back at its name, but another one) tells that reason.
    const std::string detail = failure.what();
    if (!failing_ || failure.code() != toldCode_ || detail != toldDetail_)
        events_.tell(ErrorEvent{failure.code(), errorMessage(failure.code()), detail});
    failing_ = true;
    toldCode_ = failure.code();
    toldDetail_ = detail;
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
    events_.tell(RecoveredEvent{});
}

DialResult WatchPagerConsole::wait(double seconds, int modemFd) {
    std::vector<int> sources;
    if (modemFd >= 0) sources.push_back(modemFd);
    return waitUnlessStopped(stop_, heartbeat_, seconds, sources) ? DialResult::Stopped : DialResult::None;
}

}  // namespace zv
