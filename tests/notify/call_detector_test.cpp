// The call detector alone: ring times against the tallies, the finished calls and the
// forgotten sequences, on readings of a clock that counts hundredths.
#include "notify/call_detector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace zv {
namespace {

// What the detector made of a run: each ring's answer, each count with the moment it
// was made, the finish and the forgetting. Times are seconds from the run's start.
struct Story {
    std::vector<long> heard;
    std::vector<std::pair<double, long>> counted;
    double finishedAt = -1;
    long finishedRings = -1;
    std::vector<double> forgottenAt;
};

// The reading of the clock `t` seconds into a day that may have passed midnight.
double reading(double t) { return std::fmod(std::round(t * 100) / 100, 86400.0); }

// Runs the detector from `start` (seconds since midnight) as its owner would: it waits
// until the next ring or the moment secondsToNext() names (never less than a
// hundredth), on a clock of hundredths, and stops at the finish or at `until`.
Story drive(long ringCount, double start, const std::vector<double>& rings, double until) {
    Story story;
    CallDetector detector(ringCount);
    detector.begin(reading(start));
    double now = start;
    std::size_t next = 0;
    while (now - start <= until) {
        const CallDetector::Change change = detector.advance(reading(now));
        if (change.counted) story.counted.emplace_back(now - start, detector.tally());
        if (change.forgotten) story.forgottenAt.push_back(now - start);
        if (change.finished) {
            story.finishedAt = now - start;
            story.finishedRings = detector.tally();
            break;
        }
        for (; next < rings.size() && start + rings[next] <= now + 1e-9; ++next)
            story.heard.push_back(detector.ringHeard(reading(now)));
        double to = now + std::max(detector.secondsToNext(reading(now)), CallDetector::Tick);
        if (next < rings.size()) to = std::min(to, start + rings[next]);
        now = std::ceil(to * 100 - 1e-6) / 100;
    }
    return story;
}

// An R held down from `from` to `to`: the key repeats 30 times a second.
std::vector<double> heldR(double from, double to) {
    std::vector<double> presses;
    for (int k = 0; from + k / 30.0 < to; ++k) presses.push_back(from + k / 30.0);
    return presses;
}

constexpr double Noon = 12 * 3600.0;
constexpr double Late = 86390;  // 23:59:50

TEST(CallDetector, RingTimesAgainstTalliesFinishesAndForgetting) {
    using Counts = std::vector<std::pair<double, long>>;
    struct Case {
        const char* name;
        long ringCount;
        double start;
        std::vector<double> rings;
        // Expected (times from the start):
        std::vector<long> heard;  // checked when given
        Counts counted;
        double finishedAt;  // -1: no call
        long finishedRings;
        std::vector<double> forgottenAt;
    } cases[] = {
        {"ring count 1: one ring, counted 3 s on, the call a little over 7 s later",
         1,
         Noon,
         {0.6},
         {1},
         {{4, 1}},
         11.01,
         1,
         {}},
        {"a ring heard at x.5 is stamped on the even second", 1, Noon, {0.5}, {1}, {{3, 1}}, 10.01, 1, {}},
        {"and at an odd second's half, on the next one", 1, Noon, {1.5}, {1}, {{5, 1}}, 12.01, 1, {}},
        {"ring count 0: a call with no ring a little over 7 s in", 0, Noon, {}, {}, {}, 7.01, 0, {}},
        {"ring count 0 with a ring: it settles first, the call comes 7 s after it",
         0,
         Noon,
         {0.6},
         {1},
         {{4, 1}},
         11.01,
         1,
         {}},
        {"ring count 3: three rings 6 s apart make one call",
         3,
         Noon,
         {0.6, 6.6, 12.6},
         {1, 2, 3},
         {{4, 1}, {10, 2}, {16, 3}},
         23.01,
         3,
         {}},
        {"ring count 3: two rings and silence are forgotten a little over 8 s after the second",
         3,
         Noon,
         {0.5, 4.0},
         {1, 2},
         {{3, 1}, {7, 2}},
         -1,
         -1,
         {15.01}},
        {"a ring during the settling time is the same ring",
         1,
         Noon,
         {0.5, 1.5, 2.9},
         {1, 0, 0},
         {{3, 1}},
         10.01,
         1,
         {}},
        // 7.5 s after the last stamp (3): it settles at 13, more than 7 s past it.
        {"a ring 7.5 s later begins a new call", 3, Noon, {0.5, 10.5}, {1, 1}, {{3, 1}, {13, 1}}, -1, -1, {21.01}},
        // Within 7 s of the stamp, but its settling time ends past the window.
        {"a ring heard 6 s after the stamp settles too late to add",
         3,
         Noon,
         {0.5, 9.0},
         {1, 1},
         {{3, 1}, {12, 1}},
         -1,
         -1,
         {20.01}},
        {"a ring after the call is over is not heard", 1, Noon, {0.5, 10.5}, {1}, {{3, 1}}, 10.01, 1, {}},
        // Stamped 5 s after the last stamp (3), it would settle at 11, past the window,
        // and begin a new call: the call with enough rings would never be recorded.
        {"a ring that would begin a new call before a complete call is over is not heard",
         1,
         Noon,
         {0.5, 7.5},
         {1, 0},
         {{3, 1}},
         10.01,
         1,
         {}},
        {"nor one while a complete call of two rings waits",
         2,
         Noon,
         {0.5, 4.0, 12.0},
         {1, 2, 0},
         {{3, 1}, {7, 2}},
         14.01,
         2,
         {}},
        // Stamped 4 s after the last stamp, it settles on the window's edge and adds.
        {"a ring that settles on the window's edge adds to a complete call",
         1,
         Noon,
         {0.5, 7.0},
         {1, 2},
         {{3, 1}, {10, 2}},
         17.01,
         2,
         {}},
        {"rings that made no call, then a call",
         2,
         Noon,
         {0.5, 20, 26},
         {1, 1, 2},
         {{3, 1}, {23, 1}, {29, 2}},
         36.01,
         2,
         {11.01}},
        {"the settling time across midnight", 1, Late, {9.6}, {1}, {{13, 1}}, 20.01, 1, {}},
        {"the quiet window across midnight", 1, Late, {2.2}, {1}, {{5, 1}}, 12.01, 1, {}},
        {"ring count 0, the window across midnight", 0, Late + 5, {}, {}, {}, 7.01, 0, {}},
        {"a waiting phase stamped on midnight itself", 0, 86399.6, {}, {}, {}, 7.41, 0, {}},
        {"the stale limit across midnight", 3, Late, {2.2, 6.0}, {1, 2}, {{5, 1}, {9, 2}}, -1, -1, {17.01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Story s = drive(c.ringCount, c.start, c.rings, 60);
        EXPECT_EQ(s.heard, c.heard);
        ASSERT_EQ(s.counted.size(), c.counted.size());
        for (std::size_t i = 0; i < c.counted.size(); ++i) {
            EXPECT_NEAR(s.counted[i].first, c.counted[i].first, 1e-6) << "count " << i;
            EXPECT_EQ(s.counted[i].second, c.counted[i].second) << "count " << i;
        }
        EXPECT_NEAR(s.finishedAt, c.finishedAt, 1e-6);
        EXPECT_EQ(s.finishedRings, c.finishedRings);
        ASSERT_EQ(s.forgottenAt.size(), c.forgottenAt.size());
        for (std::size_t i = 0; i < c.forgottenAt.size(); ++i) EXPECT_NEAR(s.forgottenAt[i], c.forgottenAt[i], 1e-6);
    }
}

// R held for 20 s: one ring about every 3 s, each within the window of the last, so
// the call goes on while it is held and ends a little over 7 s after the last count.
TEST(CallDetector, AHeldRCountsOneRingEveryThreeSecondsAndHoldsTheCallOpen) {
    const Story s = drive(1, Noon, heldR(0.5, 21), 60);
    std::vector<std::pair<double, long>> want;
    for (long n = 1; n <= 7; ++n) want.emplace_back(3.0 * n, n);
    EXPECT_EQ(s.counted, want);
    EXPECT_NEAR(s.finishedAt, 28.01, 1e-6);
    EXPECT_EQ(s.finishedRings, 7);
}

TEST(CallDetector, TheFirstRingHeardIsTheFirstOfTheCallInProgress) {
    CallDetector d(3);
    d.begin(Noon);
    EXPECT_EQ(d.firstRingHeard(), Noon) << "no ring yet: the waiting phase's start";
    d.ringHeard(Noon + 0.5);
    d.advance(Noon + 3);
    EXPECT_EQ(d.firstRingHeard(), Noon + 0.5);
    d.ringHeard(Noon + 3.7);
    d.advance(Noon + 7);
    EXPECT_EQ(d.tally(), 2);
    EXPECT_EQ(d.firstRingHeard(), Noon + 0.5) << "a second ring leaves it";
    // More than 7 s after the stamp: a new call with a first ring of its own.
    d.ringHeard(Noon + 14.6);
    d.advance(Noon + 18);
    EXPECT_EQ(d.tally(), 1);
    EXPECT_EQ(d.firstRingHeard(), Noon + 14.6);
}

TEST(CallDetector, TheNextDeadlineIsTheMomentATestFirstHolds) {
    CallDetector d(2);
    d.begin(Noon);
    EXPECT_EQ(d.secondsToNext(Noon + 1), CallDetector::Never) << "only a ring can change anything";
    d.ringHeard(Noon + 0.6);  // stamped 1: settles at 4
    EXPECT_NEAR(d.secondsToNext(Noon + 0.6), 3.4, 1e-9);
    EXPECT_NEAR(d.secondsToNext(Noon + 4.2), 0, 1e-9) << "the settling time is over: now";
    d.advance(Noon + 4.2);
    EXPECT_NEAR(d.secondsToNext(Noon + 4.2), 7.81, 1e-9) << "one ring of two: the stale limit, 8 s from 4";
    d.ringHeard(Noon + 6);
    d.advance(Noon + 9);
    EXPECT_NEAR(d.secondsToNext(Noon + 9), 7.01, 1e-9) << "two rings of two: the quiet window";
    EXPECT_FALSE(d.advance(Noon + 16).finished) << "7 s past the stamp is not more than 7";
    EXPECT_TRUE(d.advance(Noon + 16.01).finished);
    EXPECT_EQ(d.secondsToNext(Noon + 17), CallDetector::Never);
    EXPECT_EQ(d.ringHeard(Noon + 17), 0) << "nothing is heard once the call is over";
}

TEST(CallDetector, BeginStartsAFreshWaitingPhase) {
    CallDetector d(1);
    d.begin(Noon);
    d.ringHeard(Noon + 0.5);
    d.advance(Noon + 3);
    ASSERT_TRUE(d.advance(Noon + 10.01).finished);
    d.begin(Noon + 30);
    EXPECT_FALSE(d.finished());
    EXPECT_EQ(d.tally(), 0);
    EXPECT_EQ(d.ringHeard(Noon + 31), 1);
}

}  // namespace
}  // namespace zv
