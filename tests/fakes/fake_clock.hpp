#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/clock/clock.hpp"

namespace zv::test {

inline constexpr long HundredthsPerDay = SecondsPerDay * 100L;

// The local time on `date` at `hundredths` since its midnight (less than a day).
inline LocalTime localTimeOf(std::chrono::year_month_day date, long hundredths) {
    LocalTime lt;
    lt.year = static_cast<int>(date.year());
    lt.month = static_cast<int>(static_cast<unsigned>(date.month()));
    lt.day = static_cast<int>(static_cast<unsigned>(date.day()));
    lt.hundredths = static_cast<int>(hundredths % 100);
    const long secs = hundredths / 100;
    lt.second = static_cast<int>(secs % 60);
    lt.minute = static_cast<int>(secs / 60 % 60);
    lt.hour = static_cast<int>(secs / 3600);
    return lt;
}

// A clock that moves only when the program sleeps or polls, or when a test says so.
class FakeClock : public Clock {
public:
    // Starts on the given date at the given seconds since midnight.
    explicit FakeClock(double daySeconds = 12 * 3600.0, int year = 1990, int month = 1, int day = 15)
        : base_(std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                std::chrono::day{static_cast<unsigned>(day)}),
          t_(daySeconds) {}

    LocalTime now() override {
        const long hundredths = std::lround(std::floor(t_ * 100.0 + 1e-6));
        const std::chrono::days days{hundredths / HundredthsPerDay};
        return localTimeOf(std::chrono::sys_days{base_} + days, hundredths % HundredthsPerDay);
    }
    void sleep(double seconds) override {
        ++sleeps_;
        advance(seconds > 0 ? seconds : 0.01);
    }

    // Moves with the time of day, which never jumps here.
    double monotonic() override { return t_; }

    void advance(double seconds) { t_ += seconds; }
    // Seconds since midnight of the starting day (goes past 86400 after midnight).
    double elapsed() const { return t_; }
    long sleeps() const { return sleeps_; }

private:
    std::chrono::year_month_day base_;
    double t_;
    long sleeps_ = 0;
};

// The fake clock, except that a sleep lasts at least 10 ms: a wait whose time left
// is a rounding residue (a 0.15 s wait at 23:59:59.00 leaves about 6e-12 s) would
// otherwise sleep that residue over and over without the day clock moving on.
class StoryClock : public FakeClock {
public:
    using FakeClock::FakeClock;
    void sleep(double seconds) override { FakeClock::sleep(std::max(seconds, 0.01)); }
};

}  // namespace zv::test
