#include "platform/clock/system_clock.hpp"

#include <cerrno>
#include <cmath>
#include <ctime>
#include <utility>

namespace zv {

SystemClock::SystemClock(std::function<void()> beforeSleep) : beforeSleep_(std::move(beforeSleep)) {}

LocalTime SystemClock::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    // A leap second reads as the last second of its minute.
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    t.hundredths = static_cast<int>(ts.tv_nsec / (1'000'000'000 / HundredthsPerSecond));
    return t;
}

double SystemClock::monotonic() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void SystemClock::sleep(double seconds) {
    if (beforeSleep_) beforeSleep_();
    if (!(seconds > 0)) return;  // also a NaN
    if (seconds > SecondsPerDay) seconds = SecondsPerDay;
    timespec left{};
    left.tv_sec = static_cast<time_t>(seconds);
    left.tv_nsec = static_cast<long>(std::fmod(seconds, 1.0) * 1e9);
    if (left.tv_nsec > 999'999'999) left.tv_nsec = 999'999'999;
    // A signal (a resized window) must not cut the wait short.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace zv
