// DayClock, ClockStamp and the waits built on them, including waits that cross
// midnight, and the date and time texts.
#include "platform/clock/clock.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_clock.hpp"

namespace zv {
namespace {

using test::FakeClock;

TEST(Clock, DayClockCountsSecondsSinceMidnightWithHundredths) {
    LocalTime t;
    t.hour = 13;
    t.minute = 5;
    t.second = 9;
    t.hundredths = 42;
    // 46800 + 300 + 9.42 = 47109.42 seconds.
    EXPECT_DOUBLE_EQ(dayClockOf(t), 13 * 3600 + 5 * 60 + 9.42);

    FakeClock clock(3600.25);
    EXPECT_NEAR(dayClock(clock), 3600.25, 1e-9);
}

// A half goes to the even neighbour: 2.5 to 2, but 3.5 to 4. 86399.5 therefore gives 86400, so a
// stamp can be one more than the last whole second of the day.
TEST(Clock, ClockStampIsTheNearestSecondHalvesToEven) {
    struct Case {
        double dayClock;
        int stamp;
    };
    for (const Case& k : {Case{2.5, 2}, Case{3.5, 4}, Case{0.5, 0}, Case{2.49, 2}, Case{2.51, 3}, Case{86399.5, 86400},
                          Case{86398.5, 86398}, Case{0.0, 0}, Case{43200.75, 43201}})
        EXPECT_EQ(clockStamp(k.dayClock), k.stamp) << k.dayClock;

    FakeClock clock(100.5);
    EXPECT_EQ(clockStamp(clock), 100);
}

// A difference far below zero means midnight came between, and a day is added: 1.5 - 86398 + 86400
// = 3.5. The small -0.4 stays, since it only comes from a stamp that was rounded up.
TEST(Clock, SecondsSinceAStamp) {
    struct Case {
        const char* what;
        int stamp;
        double later;
        double seconds;
    };
    for (const Case& k :
         {Case{"same day", 1000, 1007.25, 7.25}, Case{"stamp rounded up", 1001, 1000.6, -0.4},
          Case{"across midnight", 86398, 1.5, 3.5}, Case{"stamp of 86400", 86400, 2.0, 2.0},
          Case{"hours after midnight", 80000, 3600.0, 10000.0}, Case{"clock set back an hour", 7200, 3605.0, 82805.0}})
        EXPECT_NEAR(secondsSince(k.stamp, k.later), k.seconds, 1e-9) << k.what;
}

TEST(Clock, WaitUntilSleepsTillTheStampPlusTheSeconds) {
    FakeClock clock(1000.0);
    waitUntil(clock, 1000, 7);
    // The upper margin allows for a wait that sleeps in short steps and may overrun by a part of
    // one.
    EXPECT_NEAR(clock.elapsed(), 1007.0, 0.06);
    EXPECT_GE(clock.elapsed(), 1007.0 - 1e-6);  // the fake reads hundredths
    EXPECT_GT(clock.sleeps(), 0) << "the wait must sleep, not spin";
}

TEST(Clock, AWaitEndsWhenTheClockIsSetBack) {
    FakeClock clock(7200.0);
    const std::int32_t stamp = clockStamp(clock);
    // The clock now reads 3600 against a stamp of 7200. That counts as 82800 seconds gone by, far
    // more than 3, so the wait is over.
    clock.advance(-3600.0);  // summer time ends
    waitUntil(clock, stamp, 3);
    EXPECT_LT(clock.elapsed(), 3600.1) << "the wait does not last an extra hour";
}

// The end, 86427, is a time the day clock never reaches; the wait ends only because the seconds
// are counted across midnight.
TEST(Clock, WaitUntilEndsAcrossMidnight) {
    FakeClock clock(86397.0);
    waitUntil(clock, clockStamp(clock), 30);
    EXPECT_NEAR(clock.elapsed(), 86427.0, 0.06);  // 27 s into the next day
    EXPECT_EQ(clock.now().day, 16);
}

TEST(Clock, WaitUntilAStampAlreadyPassedReturnsAtOnce) {
    FakeClock clock(2000.0);
    waitUntil(clock, 1000, 30);
    EXPECT_EQ(clock.sleeps(), 0);
    // An end that is exactly now counts as reached.
    waitUntil(clock, 2000, 0);
    EXPECT_EQ(clock.sleeps(), 0);
}

TEST(Clock, DateAndTimeTexts) {
    LocalTime t;
    t.year = 1991;
    t.month = 3;
    t.day = 7;
    t.hour = 9;
    t.minute = 4;
    t.second = 2;
    // The texts drop the hundredths and do not round them: 2.99 seconds is written 02.
    t.hundredths = 99;
    EXPECT_EQ(dateText(t), "03-07-1991");
    EXPECT_EQ(shortDateText(t), "03-07-91");
    EXPECT_EQ(timeText(t), "09:04:02");

    t.year = 2005;
    t.month = 12;
    t.day = 31;
    t.hour = 23;
    t.minute = 59;
    t.second = 59;
    EXPECT_EQ(dateText(t), "12-31-2005");
    EXPECT_EQ(shortDateText(t), "12-31-05");
    EXPECT_EQ(timeText(t), "23:59:59");
}

TEST(Clock, FakeClockDateRollsOverAtMidnight) {
    FakeClock clock(86399.99, 1999, 12, 31);
    EXPECT_EQ(dateText(clock.now()), "12-31-1999");
    EXPECT_EQ(timeText(clock.now()), "23:59:59");
    // 86399.99 + 0.02 passes midnight by a hundredth, and second, day, month and year must all
    // turn over together.
    clock.advance(0.02);
    EXPECT_EQ(dateText(clock.now()), "01-01-2000");
    EXPECT_EQ(timeText(clock.now()), "00:00:00");
    EXPECT_LT(dayClock(clock), 1.0);
}

}  // namespace
}  // namespace zv
