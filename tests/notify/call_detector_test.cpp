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
// was made, the calls over and the forgetting. Times are seconds from the run's start.
struct Story {
    std::vector<long> heard;
    std::vector<std::pair<double, long>> counted;
    std::vector<std::pair<double, long>> calls;  // when each call was over, with its rings
    std::vector<double> forgottenAt;
    std::vector<long> otherCallerTallies;  // what each otherCaller() said of the last ring
    double finishedAt() const { return calls.empty() ? -1 : calls.front().first; }
    long finishedRings() const { return calls.empty() ? -1 : calls.front().second; }
};

using Source = CallDetector::Source;

// Something that happens at a moment of a run: a ring from a source, or caller ID of
// another caller than the rings had.
struct Happening {
    double at;
    Source source = Source::Line;
    bool otherCaller = false;
};

std::vector<Happening> onTheLine(const std::vector<double>& times) {
    std::vector<Happening> h;
    for (double t : times) h.push_back({t, Source::Line});
    return h;
}

// The reading of the clock `t` seconds into a day that may have passed midnight.
double reading(double t) { return std::fmod(std::round(t * 100) / 100, 86400.0); }

void note(Story& story, const CallDetector::Change& change, const CallDetector& detector, double at) {
    if (change.counted && detector.tally() > 0) story.counted.emplace_back(at, detector.tally());
    if (change.forgotten) story.forgottenAt.push_back(at);
    if (change.finished) story.calls.emplace_back(at, change.finishedRings);
}

// Runs the detector from `start` (seconds since midnight) as its owner would: it waits
// until the next happening or the moment secondsToNext() names (never less than a
// hundredth), on a clock of hundredths, and stops at `until`, or at the first call
// over when asked to, as a waiting phase does.
Story drive(long ringCount, double start, const std::vector<Happening>& happenings, double until,
            bool firstCallOnly = false) {
    Story story;
    CallDetector detector(ringCount);
    detector.begin(reading(start));
    double now = start;
    std::size_t next = 0;
    while (now - start <= until) {
        note(story, detector.advance(reading(now)), detector, now - start);
        if (firstCallOnly && !story.calls.empty()) break;
        for (; next < happenings.size() && start + happenings[next].at <= now + 1e-9; ++next) {
            const Happening& h = happenings[next];
            if (h.otherCaller) {
                const CallDetector::Change change = detector.otherCaller(reading(now));
                story.otherCallerTallies.push_back(change.tally);
                note(story, change, detector, now - start);
                continue;
            }
            const CallDetector::Change change = detector.ringHeard(reading(now), h.source);
            story.heard.push_back(change.tally);
            note(story, change, detector, now - start);
        }
        double to = now + std::max(detector.secondsToNext(reading(now)), ClockTick);
        if (next < happenings.size()) to = std::min(to, start + happenings[next].at);
        now = std::ceil(to * 100 - 1e-6) / 100;
    }
    return story;
}

// Moments with tallies or rings, each within a hundredth's rounding of the one wanted.
void expectTimed(const std::vector<std::pair<double, long>>& got, const std::vector<std::pair<double, long>>& want,
                 const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what << "s";
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-6) << what << " " << i;
        EXPECT_EQ(got[i].second, want[i].second) << what << " " << i;
    }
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
        // The rings before it made no call: they are forgotten as it is heard.
        {"a ring 7.5 s later begins a new call",
         3,
         Noon,
         {0.5, 10.5},
         {1, 1},
         {{3, 1}, {13, 1}},
         -1,
         -1,
         {10.5, 21.01}},
        // Within 7 s of the stamp, but its settling time ends past the window.
        {"a ring heard 6 s after the stamp settles too late to add",
         3,
         Noon,
         {0.5, 9.0},
         {1, 1},
         {{3, 1}, {12, 1}},
         -1,
         -1,
         {9.0, 20.01}},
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
        const Story s = drive(c.ringCount, c.start, onTheLine(c.rings), 60, true);
        EXPECT_EQ(s.heard, c.heard);
        ASSERT_EQ(s.counted.size(), c.counted.size());
        for (std::size_t i = 0; i < c.counted.size(); ++i) {
            EXPECT_NEAR(s.counted[i].first, c.counted[i].first, 1e-6) << "count " << i;
            EXPECT_EQ(s.counted[i].second, c.counted[i].second) << "count " << i;
        }
        EXPECT_NEAR(s.finishedAt(), c.finishedAt, 1e-6);
        EXPECT_EQ(s.finishedRings(), c.finishedRings);
        ASSERT_EQ(s.forgottenAt.size(), c.forgottenAt.size());
        for (std::size_t i = 0; i < c.forgottenAt.size(); ++i) EXPECT_NEAR(s.forgottenAt[i], c.forgottenAt[i], 1e-6);
    }
}

// Rings the modem reports are events: each is one ring, at any cadence, counted as
// it comes; the settling time is the line's, where a ring is a level that lasts. A
// modem that shows one ring both on the line and in a report counts it once,
// whichever comes first.
TEST(CallDetector, EachReportedRingCountsOnceAndOnlyTheLineSettles) {
    using Counts = std::vector<std::pair<double, long>>;
    const auto reports = [](std::vector<double> times) {
        std::vector<Happening> h;
        for (double t : times) h.push_back({t, Source::Report});
        return h;
    };
    // The ring indicator on at each time and the modem's RING `lag` seconds later
    // (before, when negative).
    const auto both = [](std::vector<double> times, double lag) {
        std::vector<Happening> h;
        for (double t : times) {
            h.push_back({lag < 0 ? t + lag : t, lag < 0 ? Source::Report : Source::Line});
            h.push_back({lag < 0 ? t : t + lag, lag < 0 ? Source::Line : Source::Report});
        }
        return h;
    };
    struct Case {
        const char* name;
        std::vector<Happening> rings;
        Counts counted;
        double finishedAt;
        long finishedRings;
    } cases[] = {
        {"five RINGs 3.0 s apart",
         reports({0.6, 3.6, 6.6, 9.6, 12.6}),
         {{0.6, 1}, {3.6, 2}, {6.6, 3}, {9.6, 4}, {12.6, 5}},
         20.01,
         5},
        {"five RINGs 3.2 s apart",
         reports({0.6, 3.8, 7.0, 10.2, 13.4}),
         {{0.6, 1}, {3.8, 2}, {7.0, 3}, {10.2, 4}, {13.4, 5}},
         20.01,
         5},
        {"two RINGs a second apart are two rings", reports({0.6, 1.6}), {{0.6, 1}, {1.6, 2}}, 9.01, 2},
        {"the same five rings on the line alone: a settling time takes one of them",
         onTheLine({0.6, 3.8, 7.0, 10.2, 13.4}),
         {{4, 1}, {10, 2}, {13, 3}, {16, 4}},
         23.01,
         4},
        {"RI then RING of each ring, 3.2 s apart",
         both({0.6, 3.8, 7.0, 10.2, 13.4}, 0.05),
         {{0.65, 1}, {3.85, 2}, {7.05, 3}, {10.25, 4}, {13.45, 5}},
         20.01,
         5},
        {"RING then RI of each ring, 3.2 s apart",
         both({0.6, 3.8, 7.0, 10.2, 13.4}, -0.05),
         {{0.55, 1}, {3.75, 2}, {6.95, 3}, {10.15, 4}, {13.35, 5}},
         20.01,
         5},
        {"RI then RING 6 s apart, and a RING late in the settling time",
         both({0.6, 6.6}, 2.8),
         {{3.4, 1}, {9.4, 2}},
         16.01,
         2},
        {"some rings reported first, some on the line first, 6 s apart",
         {{0.6, Source::Report},
          {0.65, Source::Line},
          {6.6, Source::Line},
          {6.65, Source::Report},
          {12.6, Source::Report},
          {12.65, Source::Line}},
         {{0.6, 1}, {6.65, 2}, {12.6, 3}},
         20.01,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Story s = drive(1, Noon, c.rings, 60, true);
        expectTimed(s.counted, c.counted, "count");
        EXPECT_NEAR(s.finishedAt(), c.finishedAt, 1e-6);
        EXPECT_EQ(s.finishedRings(), c.finishedRings);
    }
}

// Two calls one after the other, ring count 2: the first's rings at 1.2, 7.2 and 13.2,
// the second's three, 6 s apart, `gap` seconds after the first's last; as RING
// reports or on the line, and with caller ID 0.8 s after the second call's first
// ring where it comes while the first call still rings (later, the first call is
// over already and its caller taken: the caller ID is no other caller's). A ring
// that begins the second call while the first waits out its quiet window ends the
// first at once; without caller ID, rings within the quiet window are one call.
TEST(CallDetector, CallsFiveToElevenSecondsApartAreTwoCalls) {
    using Calls = std::vector<std::pair<double, long>>;  // over at, with rings
    struct Case {
        double gap;
        Source source;
        bool callerId;
        Calls calls;
    } cases[] = {
        // Reported rings: counted as they come, so the window is 7 s from the ring.
        {5, Source::Report, false, {{37.01, 6}}},
        {6, Source::Report, false, {{38.01, 6}}},
        {7, Source::Report, false, {{20.01, 3}, {39.01, 3}}},
        {8, Source::Report, false, {{20.01, 3}, {40.01, 3}}},
        {8.5, Source::Report, false, {{20.01, 3}, {41.01, 3}}},
        {9, Source::Report, false, {{20.01, 3}, {41.01, 3}}},
        {9.5, Source::Report, false, {{20.01, 3}, {42.01, 3}}},
        {10, Source::Report, false, {{20.01, 3}, {42.01, 3}}},
        {11, Source::Report, false, {{20.01, 3}, {43.01, 3}}},
        {5, Source::Report, true, {{19.0, 3}, {37.01, 3}}},
        {6, Source::Report, true, {{20.0, 3}, {38.01, 3}}},
        // Rings on the line: each is counted and stamped 3 s after it is heard.
        {5, Source::Line, false, {{40.01, 6}}},
        {7, Source::Line, false, {{42.01, 6}}},
        {8, Source::Line, false, {{21.2, 3}, {43.01, 3}}},
        {8.5, Source::Line, false, {{21.7, 3}, {44.01, 3}}},
        {9, Source::Line, false, {{22.2, 3}, {44.01, 3}}},
        {9.5, Source::Line, false, {{22.7, 3}, {45.01, 3}}},
        {10, Source::Line, false, {{23.01, 3}, {45.01, 3}}},
        {11, Source::Line, false, {{23.01, 3}, {46.01, 3}}},
        {5, Source::Line, true, {{19.0, 3}, {40.01, 3}}},
        {7, Source::Line, true, {{21.0, 3}, {42.01, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gap) + (c.source == Source::Line ? " s, on the line" : " s, reported") +
                     (c.callerId ? ", with caller ID" : ""));
        std::vector<Happening> h;
        for (double t : {1.2, 7.2, 13.2}) h.push_back({t, c.source});
        const double second = 13.2 + c.gap;
        h.push_back({second, c.source});
        if (c.callerId) h.push_back({second + 0.8, c.source, true});
        for (double t : {second + 6, second + 12}) h.push_back({t, c.source});
        const Story s = drive(2, Noon, h, 80);
        expectTimed(s.calls, c.calls, "call");
        EXPECT_TRUE(s.forgottenAt.empty());
    }
}

// Caller ID of another caller: the last ring heard is the new call's first, the rings
// before it a call of their own when there are enough of them, else forgotten.
TEST(CallDetector, AnotherCallerBeginsANewCallAtTheLastRing) {
    struct Case {
        const char* name;
        long ringCount;
        std::vector<Happening> happenings;
        std::vector<std::pair<double, long>> calls;
        std::vector<double> forgottenAt;
        std::vector<std::pair<double, long>> counted;
        long lastRingMoved;  // 1: the last ring heard became the new call's first
    } cases[] = {
        {"three reported rings, then another caller: two rings are a call, the third the next call's first",
         2,
         {{0.6, Source::Report}, {6.6, Source::Report}, {12.6, Source::Report}, {13.4, Source::Report, true}},
         {{13.4, 2}},
         {21.01},
         {{0.6, 1}, {6.6, 2}, {12.6, 3}},
         1},
        {"too few rings before it are forgotten",
         3,
         {{0.6, Source::Report},
          {6.6, Source::Report},
          {7.4, Source::Report, true},
          {12.6, Source::Report},
          {18.6, Source::Report}},
         {{26.01, 3}},
         {7.4},
         {{0.6, 1}, {6.6, 2}, {12.6, 2}, {18.6, 3}},
         1},
        {"while the line's ring settles, it is the new call's",
         1,
         {{0.6, Source::Line}, {6.6, Source::Line}, {7.4, Source::Line, true}},
         {{7.4, 1}, {17.01, 1}},
         {},
         {{4, 1}, {10, 1}},
         1},
        // 5.4 s after the last ring: caller ID sent before the first ring.
        {"long after the last ring, every ring before is the call before's",
         2,
         {{0.6, Source::Report},
          {6.6, Source::Report},
          {12.0, Source::Report, true},
          {12.6, Source::Report},
          {18.6, Source::Report}},
         {{12.0, 2}, {26.01, 2}},
         {},
         {{0.6, 1}, {6.6, 2}, {12.6, 1}, {18.6, 2}},
         0},
        {"before any ring, the caller ID came first: nothing to end",
         1,
         {{0.2, Source::Report, true}, {0.6, Source::Report}},
         {{8.01, 1}},
         {},
         {{0.6, 1}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Story s = drive(c.ringCount, Noon, c.happenings, 30, false);
        expectTimed(s.calls, c.calls, "call");
        expectTimed(s.counted, c.counted, "count");
        ASSERT_EQ(s.forgottenAt.size(), c.forgottenAt.size());
        for (std::size_t i = 0; i < c.forgottenAt.size(); ++i) EXPECT_NEAR(s.forgottenAt[i], c.forgottenAt[i], 1e-6);
        EXPECT_EQ(s.otherCallerTallies, std::vector<long>{c.lastRingMoved});
    }
}

// R held for 20 s: one ring about every 3 s, each within the window of the last, so
// the call goes on while it is held and ends a little over 7 s after the last count.
TEST(CallDetector, AHeldRCountsOneRingEveryThreeSecondsAndHoldsTheCallOpen) {
    const Story s = drive(1, Noon, onTheLine(heldR(0.5, 21)), 60, true);
    std::vector<std::pair<double, long>> want;
    for (long n = 1; n <= 7; ++n) want.emplace_back(3.0 * static_cast<double>(n), n);
    EXPECT_EQ(s.counted, want);
    EXPECT_NEAR(s.finishedAt(), 28.01, 1e-6);
    EXPECT_EQ(s.finishedRings(), 7);
}

TEST(CallDetector, TheFirstRingHeardIsTheFirstOfTheCallInProgress) {
    CallDetector d(3);
    d.begin(Noon);
    EXPECT_EQ(d.firstRingHeard(), Noon) << "no ring yet: the waiting phase's start";
    d.ringHeard(Noon + 0.5, Source::Line);
    d.advance(Noon + 3);
    EXPECT_EQ(d.firstRingHeard(), Noon + 0.5);
    d.ringHeard(Noon + 3.7, Source::Line);
    d.advance(Noon + 7);
    EXPECT_EQ(d.tally(), 2);
    EXPECT_EQ(d.firstRingHeard(), Noon + 0.5) << "a second ring leaves it";
    // More than 7 s after the stamp: a new call with a first ring of its own.
    d.ringHeard(Noon + 14.6, Source::Line);
    d.advance(Noon + 18);
    EXPECT_EQ(d.tally(), 1);
    EXPECT_EQ(d.firstRingHeard(), Noon + 14.6);
}

TEST(CallDetector, TheNextDeadlineIsTheMomentATestFirstHolds) {
    CallDetector d(2);
    d.begin(Noon);
    EXPECT_EQ(d.secondsToNext(Noon + 1), CallDetector::Never) << "only a ring can change anything";
    d.ringHeard(Noon + 0.6, Source::Line);  // stamped 1: settles at 4
    EXPECT_NEAR(d.secondsToNext(Noon + 0.6), 3.4, 1e-9);
    EXPECT_NEAR(d.secondsToNext(Noon + 4.2), 0, 1e-9) << "the settling time is over: now";
    d.advance(Noon + 4.2);
    EXPECT_NEAR(d.secondsToNext(Noon + 4.2), 7.81, 1e-9) << "one ring of two: the stale limit, 8 s from 4";
    d.ringHeard(Noon + 6, Source::Line);
    d.advance(Noon + 9);
    EXPECT_NEAR(d.secondsToNext(Noon + 9), 7.01, 1e-9) << "two rings of two: the quiet window";
    EXPECT_FALSE(d.advance(Noon + 16).finished) << "7 s past the stamp is not more than 7";
    const CallDetector::Change over = d.advance(Noon + 16.01);
    EXPECT_TRUE(over.finished);
    EXPECT_EQ(over.finishedRings, 2);
    EXPECT_EQ(d.tally(), 0);
    EXPECT_EQ(d.secondsToNext(Noon + 17), CallDetector::Never) << "no ring since: only a ring changes anything";
    EXPECT_EQ(d.ringHeard(Noon + 17, Source::Line).tally, 1) << "a ring after the call is over is the next call's";
}

TEST(CallDetector, BeginStartsAFreshWaitingPhase) {
    CallDetector d(1);
    d.begin(Noon);
    d.ringHeard(Noon + 0.5, Source::Line);
    d.advance(Noon + 3);
    ASSERT_TRUE(d.advance(Noon + 10.01).finished);
    d.ringHeard(Noon + 12, Source::Line);
    EXPECT_TRUE(d.ringing());
    d.begin(Noon + 30);
    EXPECT_FALSE(d.ringing()) << "the ring that settled is forgotten with the phase";
    EXPECT_EQ(d.tally(), 0);
    EXPECT_EQ(d.ringHeard(Noon + 31, Source::Line).tally, 1);
}

}  // namespace
}  // namespace zv
