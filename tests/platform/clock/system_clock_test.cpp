// The machine's clock as the program reads it: the hundredths of the second it is
// read in, which every timed window and countdown counts.
#include "platform/clock/system_clock.hpp"

#include <gtest/gtest.h>

#include <time.h>

namespace zv {
namespace {

// A reading taken between two readings of the system's own clock in the same
// second lies between them, to the hundredth. A reading in the first hundredth of
// a second cannot tell a wrong scale from the right one, so that one is read past.
TEST(SystemClock, ReadsTheHundredthOfTheSecondItIsIn) {
    SystemClock clock;
    constexpr long NanosecondsPerHundredth = 10'000'000;
    for (int tries = 0; tries < 1'000'000; ++tries) {
        timespec before{}, after{};
        ::clock_gettime(CLOCK_REALTIME, &before);
        const LocalTime t = clock.now();
        ::clock_gettime(CLOCK_REALTIME, &after);
        if (before.tv_sec != after.tv_sec || before.tv_nsec < NanosecondsPerHundredth) continue;
        EXPECT_GE(t.hundredths, before.tv_nsec / NanosecondsPerHundredth);
        EXPECT_LE(t.hundredths, after.tv_nsec / NanosecondsPerHundredth);
        return;
    }
    FAIL() << "no reading of the clock came past the first hundredth of its second";
}

}  // namespace
}  // namespace zv
