#pragma once
// The clock as the program sees it: local time, seconds since midnight (DayClock)
// and whole-second stamps, and the time limits that waits are given.
//
// How this works: the program reads the time of day as seconds since local
// midnight, as its timed windows and countdowns count it; every difference of
// two readings counts on across midnight. A wait never spins: a loop asks here how
// long until something it shows or decides can change, and waits that long for a
// key (Keyboard::waitKey).
#include <cstdint>
#include <string>

#include "base/seconds_per_day.hpp"

namespace zv {

// A DayClock reading runs from 0 up to SecondsPerDay (base/seconds_per_day.hpp).
// The clock counts hundredths of a second (LocalTime::hundredths).
inline constexpr int HundredthsPerSecond = 100;
// The clock's tick: a shorter wait could never move it on, and a test of "more
// than" a time first holds one tick later.
inline constexpr double ClockTick = 1.0 / HundredthsPerSecond;

struct LocalTime {
    int year = 1990, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() = 0;
    // Sleeps for about the given time; waits are built from these short sleeps.
    virtual void sleep(double seconds) = 0;
    // Seconds on a clock that only goes forward, whatever the time of day is set
    // to: for time limits that must last as long as they say. Only differences
    // between two readings mean anything.
    virtual double monotonic() = 0;
};

// Seconds since local midnight, with hundredths.
double dayClock(Clock& clock);
double dayClockOf(const LocalTime& t);
// The nearest whole second, halves to the even second.
std::int32_t clockStamp(double dayClockValue);
std::int32_t clockStamp(Clock& clock);
// Seconds from a stamp to a later DayClock reading; a reading taken after midnight
// counts on from the stamp instead of going back to 0.
double secondsSince(std::int32_t stamp, double laterDayClock);
// Seconds from one DayClock reading to a later one, also across midnight.
double secondsBetween(double earlierDayClock, double laterDayClock);
// Sleeps until DayClock reaches stamp + seconds (ends also across midnight).
void waitUntil(Clock& clock, std::int32_t stamp, double seconds);

// Time limits for waits (Keyboard::waitKey), from the moment that ends them:
// the seconds left of a window of `seconds` from stamp (0 when it is over),
double secondsLeft(Clock& clock, std::int32_t stamp, double seconds);
// until the whole second after now (a counter on screen changes then),
double secondsToNextSecond(Clock& clock);
// until a count of the seconds left, floor(seconds - elapsed) from a stamp, next
// shows a new number: one hundredth past a whole second, as the number goes down
// only once that second has begun (the next tick when now is a whole second),
double secondsToCountdownStep(Clock& clock);
// until the date can next change: just past midnight, but never more than a
// minute, so that a clock set forward or back shows its date within a minute.
double secondsToDateChange(Clock& clock);

std::string dateText(const LocalTime& t);       // MM-DD-YYYY
std::string shortDateText(const LocalTime& t);  // MM-DD-YY
std::string timeText(const LocalTime& t);       // HH:MM:SS, hundredths dropped

}  // namespace zv
