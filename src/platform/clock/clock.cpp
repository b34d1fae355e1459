#include "platform/clock/clock.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zv {

double dayClockOf(const LocalTime& t) {
    return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / static_cast<double>(HundredthsPerSecond);
}

double dayClock(Clock& clock) { return dayClockOf(clock.now()); }

std::int32_t clockStamp(double dayClockValue) {
    return static_cast<std::int32_t>(std::nearbyint(dayClockValue));  // default rounding mode: halves to even
}

std::int32_t clockStamp(Clock& clock) { return clockStamp(dayClock(clock)); }

double secondsSince(std::int32_t stamp, double laterDayClock) {
    double d = laterDayClock - stamp;
    // A stamp may lie up to half a second ahead of the reading it was taken from.
    // A reading further behind it was taken after midnight, or after the clock was
    // set back (summer time ending): either way the time since counts on from the
    // stamp through the day's end, so that no wait or window is held up by an hour.
    if (d < -1) d += SecondsPerDay;
    return d;
}

void waitUntil(Clock& clock, std::int32_t stamp, double seconds) {
    for (;;) {
        double left = seconds - secondsSince(stamp, dayClock(clock));
        if (left <= 0) return;
        // The clock counts hundredths: a shorter sleep could never move it on.
        clock.sleep(std::max(left, ClockTick));
    }
}

double secondsLeft(Clock& clock, std::int32_t stamp, double seconds) {
    return std::max(0.0, seconds - secondsSince(stamp, dayClock(clock)));
}

double secondsToNextSecond(Clock& clock) {
    return 1.0 - clock.now().hundredths / static_cast<double>(HundredthsPerSecond);
}

double secondsToCountdownStep(Clock& clock) {
    // On a whole second the number changes with the next tick already.
    if (clock.now().hundredths == 0) return ClockTick;
    return secondsToNextSecond(clock) + ClockTick;
}

double secondsToDateChange(Clock& clock) {
    constexpr double PastMidnight = ClockTick, Longest = 60.0;
    return std::min(SecondsPerDay - dayClock(clock) + PastMidnight, Longest);
}

static std::string two(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v % 100);
    return buf;
}

std::string dateText(const LocalTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
    return buf;
}

std::string shortDateText(const LocalTime& t) { return two(t.month) + "-" + two(t.day) + "-" + two(t.year); }

std::string timeText(const LocalTime& t) { return two(t.hour) + ":" + two(t.minute) + ":" + two(t.second); }

double secondsBetween(double earlierDayClock, double laterDayClock) {
    return laterDayClock >= earlierDayClock ? laterDayClock - earlierDayClock
                                            : laterDayClock + SecondsPerDay - earlierDayClock;
}

}  // namespace zv
