#pragma once
#include <chrono>
#include <cmath>

#include "platform/clock.hpp"

namespace zv::test {

// A clock that moves only when the program sleeps or polls, or when a test says so.
class FakeClock : public Clock {
public:
    // Starts on the given date at the given seconds since midnight.
    explicit FakeClock(double daySeconds = 12 * 3600.0, int year = 1990, int month = 1, int day = 15)
        : base_(std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                std::chrono::day{static_cast<unsigned>(day)}),
          t_(daySeconds) {}

    LocalTime now() override {
        long hundredths = std::lround(std::floor(t_ * 100.0 + 1e-6));
        long days = hundredths / 8640000;
        long inDay = hundredths % 8640000;
        std::chrono::year_month_day ymd{std::chrono::sys_days{base_} + std::chrono::days{days}};
        LocalTime lt;
        lt.year = static_cast<int>(ymd.year());
        lt.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
        lt.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
        lt.hundredths = static_cast<int>(inDay % 100);
        long secs = inDay / 100;
        lt.second = static_cast<int>(secs % 60);
        lt.minute = static_cast<int>(secs / 60 % 60);
        lt.hour = static_cast<int>(secs / 3600);
        return lt;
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

}  // namespace zv::test
