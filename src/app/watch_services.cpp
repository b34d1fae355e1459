#include "app/watch_services.hpp"

#include <algorithm>

#include "app/error_screen.hpp"

namespace zv {

void Heartbeat::beat() {
    const double now = dayClock(clock_);
    // A reading before the last one is the next day.
    if (last_ >= 0 && now >= last_ && now - last_ < 1) return;
    last_ = now;
    manager_.alive();
}

std::string WatchKeyboard::poll() {
    heartbeat_.beat();
    clock_.sleep(0.01);
    // No key: the reads after a waiting pass's first one stop at an empty read.
    if (!stop_.requested()) return "";
    return stopKey();
}

std::string WatchKeyboard::waitKey(double seconds) {
    heartbeat_.beat();
    if (stop_.requested()) return stopKey();
    // A wait that only a key could end (the NO DIALTONE notice) goes on at once, as
    // none ever comes. One with wake sources (the waiting phase watching the modem)
    // blocks on them, cut for the watchdog like any other.
    if (seconds >= WaitForever && wakeSources_.empty()) return IdleKey;
    stop_.waitFor(std::min(seconds, Heartbeat::Interval), wakeSources_);
    return stop_.requested() ? stopKey() : "";
}

void WatchKeyboard::addWakeSource(int fd) {
    if (std::find(wakeSources_.begin(), wakeSources_.end(), fd) == wakeSources_.end()) wakeSources_.push_back(fd);
}

void WatchKeyboard::removeWakeSource(int fd) { std::erase(wakeSources_, fd); }

// Ctrl-C and ESC in turn, so that whichever the running loop looks for comes.
std::string WatchKeyboard::stopKey() {
    escNext_ = !escNext_;
    return escNext_ ? std::string(1, static_cast<char>(key::CtrlC)) : std::string(1, static_cast<char>(key::Esc));
}

void WatchTrap::handle(const PlatformError& failure) {
    // Told once per fault, not once per retry.
    if (!failing_) events_.error(failure.code(), errorMessage(failure.code()), failure.what());
    failing_ = true;
    const double pause = nextPause_;
    nextPause_ = std::min(nextPause_ * 2, LongestPause);
    // The pause in waits that a stop ends and that are short enough to feed the watchdog.
    const double start = dayClock(clock_);
    for (double waited = 0; waited < pause; waited = secondsBetween(start, dayClock(clock_))) {
        if (stop_.requested()) throw BackToMainMenu{};
        heartbeat_.beat();
        stop_.waitFor(std::min(Heartbeat::Interval, pause - waited), {});
    }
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

}  // namespace zv
