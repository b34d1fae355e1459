// Hanging up on a blocked caller: the line taken, held and dropped, on DayClock.
#include "modem/hang_up_sequence.hpp"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(HangUpSequence, TakesTheLineHoldsItAndDropsIt) {
    HangUpSequence hangUp;
    EXPECT_FALSE(hangUp.active());
    EXPECT_EQ(hangUp.next(100), std::nullopt) << "nothing before a start";
    EXPECT_EQ(hangUp.secondsToNext(100), HangUpSequence::Never);

    hangUp.start(100);
    EXPECT_TRUE(hangUp.active());
    EXPECT_EQ(hangUp.secondsToNext(100), 0);
    EXPECT_EQ(hangUp.next(100.2), "ATH1");
    // The 1.5 s run from the moment next() gave ATH1, not from start(): 100.2 + 1.5 = 101.7.
    EXPECT_DOUBLE_EQ(hangUp.secondsToNext(100.2), 1.5);
    EXPECT_EQ(hangUp.next(101.69), std::nullopt) << "the line is held 1.5 s from ATH1";
    EXPECT_NEAR(hangUp.secondsToNext(101.69), 0.01, 1e-9);
    EXPECT_EQ(hangUp.next(101.7), "ATH0");
    // Giving ATH0 ends the sequence, so no third command follows.
    EXPECT_FALSE(hangUp.active());
    EXPECT_EQ(hangUp.next(105), std::nullopt);
}

TEST(HangUpSequence, AHoldAcrossMidnightEnds) {
    HangUpSequence hangUp;
    hangUp.start(86399.5);
    EXPECT_EQ(hangUp.next(86399.5), "ATH1");
    // 86399.5 + 1.5 passes the day's 86400 s and comes out at 1.0. At 0.5 only 1.0 s has gone by,
    // so the line is still held.
    EXPECT_EQ(hangUp.next(0.5), std::nullopt);
    EXPECT_EQ(hangUp.next(1.0), "ATH0");
}

}  // namespace
}  // namespace zv
