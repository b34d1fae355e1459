#include "notify/call_detector.hpp"

#include <algorithm>

#include "platform/clock/clock.hpp"

namespace zv {

namespace {

constexpr std::int32_t Day = 86400;

// A stamp of the next day's first moments (a ring heard at 23:59:59.6 settles at
// 86403) counted as the stamp it is on that day's clock.
std::int32_t onTheClock(std::int32_t stamp) { return stamp >= Day ? stamp - Day : stamp; }

}  // namespace

void CallDetector::begin(double dayClock) {
    tally_ = 0;
    lastRingStamp_ = clockStamp(dayClock);
    settling_ = false;
    finished_ = false;
    firstRing_ = dayClock;
}

long CallDetector::tallyAfter(std::int32_t settledAt) const {
    // The reading the settling wait ends on is its stamp + 3, a whole second.
    return secondsSince(lastRingStamp_, settledAt) > QuietWindow ? 1 : tally_ + 1;
}

bool CallDetector::beginsNewCall(double dayClock) const {
    return tallyAfter(clockStamp(dayClock) + static_cast<std::int32_t>(RingSettling)) == 1;
}

long CallDetector::ringHeard(double dayClock) {
    if (finished_ || settling_) return 0;
    // A ring that would begin a new call while a call with enough rings waits out its
    // quiet window would settle past that window and wipe the call out unrecorded:
    // the call is kept, and the ring is not heard, as rings after a call are not.
    if (awaitsEnd() && beginsNewCall(dayClock)) return 0;
    settling_ = true;
    ringStamp_ = clockStamp(dayClock);
    heardAt_ = dayClock;
    return tallyAfter(ringStamp_ + static_cast<std::int32_t>(RingSettling));
}

CallDetector::Change CallDetector::advance(double dayClock) {
    Change change;
    if (finished_) return change;
    if (settling_) {
        if (secondsSince(ringStamp_, dayClock) < RingSettling) return change;
        // The ring is counted as of the moment its settling wait ended, however late
        // the owner looks.
        const std::int32_t settledAt = ringStamp_ + static_cast<std::int32_t>(RingSettling);
        tally_ = tallyAfter(settledAt);
        if (tally_ == 1) firstRing_ = heardAt_;
        lastRingStamp_ = onTheClock(settledAt);
        settling_ = false;
        change.counted = true;
    }
    const double quiet = secondsSince(lastRingStamp_, dayClock);
    // The finished test: enough rings, and none for more than the quiet window.
    if (tally_ > ringCount_ - 1 && quiet > QuietWindow) {
        finished_ = true;
        change.finished = true;
        return change;
    }
    // The stale test: rings that never made a call are forgotten.
    if (quiet > StaleLimit) {
        change.forgotten = tally_ > 0;
        tally_ = 0;
    }
    return change;
}

double CallDetector::secondsToNext(double dayClock) const {
    if (finished_) return Never;
    if (settling_) return std::max(0.0, RingSettling - secondsSince(ringStamp_, dayClock));
    const double quiet = secondsSince(lastRingStamp_, dayClock);
    if (tally_ > ringCount_ - 1) return std::max(0.0, QuietWindow + Tick - quiet);
    if (tally_ > 0) return std::max(0.0, StaleLimit + Tick - quiet);
    return Never;
}

}  // namespace zv
