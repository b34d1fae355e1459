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
    if (!stop_.requested()) return IdleKey;
    escNext_ = !escNext_;
    return escNext_ ? std::string(1, static_cast<char>(key::CtrlC)) : std::string(1, static_cast<char>(key::Esc));
}

void WatchTrap::handle(const PlatformError& failure) {
    // Told once per fault, not once per retry.
    if (!failing_) events_.error(failure.code(), errorMessage(failure.code()), failure.what());
    failing_ = true;
    const double pause = nextPause_;
    nextPause_ = std::min(nextPause_ * 2, LongestPause);
    // The pause in steps of a second, so that a stop ends it and the watchdog is fed.
    const double start = dayClock(clock_);
    for (double waited = 0; waited < pause; waited = secondsBetween(start, dayClock(clock_))) {
        if (stop_.requested()) throw BackToMainMenu{};
        heartbeat_.beat();
        clock_.sleep(std::min(1.0, pause - waited));
    }
    if (stop_.requested()) throw BackToMainMenu{};
}

void WatchTrap::recovered() {
    if (!failing_) return;
    failing_ = false;
    nextPause_ = FirstPause;
    events_.recovered();
}

}  // namespace zv
