#include "notify/call_detector.hpp"

#include <algorithm>

#include "platform/clock/clock.hpp"

namespace zv {

namespace {

constexpr auto Settling = static_cast<std::int32_t>(CallDetector::RingSettling);

// A stamp of the next day's first moments (a ring heard at 23:59:59.6 settles at
// 86403) counted as the stamp it is on that day's clock.
std::int32_t onTheClock(std::int32_t stamp) { return stamp >= SecondsPerDay ? stamp - SecondsPerDay : stamp; }

}  // namespace

void CallDetector::begin(double dayClock) {
    tally_ = 0;
    kept_ = false;
    lastRingStamp_ = clockStamp(dayClock);
    settling_ = false;
    deaf_ = false;
    firstRing_ = dayClock;
}

long CallDetector::tallyAt(double heardAt) const {
    return secondsSince(lastHeardStamp_, heardAt) > QuietWindow ? 1 : tally_ + 1;
}

bool CallDetector::lineDeaf(double dayClock) const {
    return deaf_ && secondsSince(deafStamp_, dayClock) < RingSettling;
}

void CallDetector::endCall(Change& change) {
    if (tally_ > 0 && enoughRings()) {
        change.finished = true;
        change.finishedRings = tally_;
    } else if (tally_ > 0) {
        change.forgotten = true;
    }
    tally_ = 0;
    kept_ = false;
}

void CallDetector::count(long tally, std::int32_t stamp, std::int32_t heardStamp, double heardAt, Change& change) {
    tally_ = tally;
    if (tally == 1) firstRing_ = heardAt;
    lastRingStamp_ = stamp;
    lastHeardStamp_ = heardStamp;
    lastHeardAt_ = heardAt;
    change.counted = true;
}

CallDetector::Change CallDetector::ringHeard(double dayClock, Source source) {
    Change change;
    const std::int32_t stamp = clockStamp(dayClock);
    if (source == Source::Line) {
        if (settling_ || lineDeaf(dayClock)) return change;  // the same ring
        change.tally = tallyAt(stamp);
        // A ring that begins a new call ends the one before now, not once its
        // settling time is over: the call before is recorded, and this ring is the
        // new call's first. Rings that made no call are forgotten now too, but the
        // tally shows them until this ring is counted, as a settling wait that
        // looks at nothing would.
        if (change.tally == 1 && tally_ > 0 && !enoughRings()) {
            change.forgotten = true;
        } else if (change.tally == 1) {
            endCall(change);
        }
        settling_ = true;
        ringStamp_ = stamp;
        heardAt_ = dayClock;
        deaf_ = true;
        deafStamp_ = stamp;
        return change;
    }
    if (settling_) {
        // The modem's report of the ring the line showed moments ago: that ring,
        // counted now, as the report says it is one.
        settling_ = false;
        count(tallyAt(ringStamp_), stamp, ringStamp_, heardAt_, change);
        return change;
    }
    change.tally = tallyAt(dayClock);
    if (change.tally == 1) endCall(change);
    count(change.tally, stamp, stamp, dayClock, change);
    deaf_ = true;
    deafStamp_ = stamp;
    return change;
}

CallDetector::Change CallDetector::otherCaller(double dayClock) {
    Change change;
    if (settling_) {
        // The ring that settles is the new call's first; the rings counted before
        // it are the call before (forgotten once more when that ring began a new
        // call already and they were forgotten as it was heard).
        endCall(change);
        firstRing_ = heardAt_;
        change.tally = 1;
        return change;
    }
    if (tally_ == 0) return change;  // the caller ID came before the call's first ring
    if (secondsBetween(lastHeardAt_, dayClock) > CallerAfterRing) {
        endCall(change);  // all the rings are the call before's
        return change;
    }
    tally_ -= 1;
    endCall(change);
    tally_ = 1;
    firstRing_ = lastHeardAt_;
    change.tally = 1;
    return change;
}

CallDetector::Change CallDetector::advance(double dayClock) {
    Change change;
    if (settling_) {
        if (secondsSince(ringStamp_, dayClock) < RingSettling) return change;
        // The ring is counted as of the moment its settling wait ended, however late
        // the owner looks.
        settling_ = false;
        count(tallyAt(ringStamp_), onTheClock(ringStamp_ + Settling), ringStamp_, heardAt_, change);
    }
    if (deaf_ && !lineDeaf(dayClock)) deaf_ = false;
    const double quiet = secondsSince(lastRingStamp_, dayClock);
    // The finished test: enough rings, and none for more than the quiet window. The
    // next call's rings count from this moment, as from a waiting phase's start.
    if (enoughRings() && quiet > QuietWindow) {
        change.finished = true;
        change.finishedRings = tally_;
        begin(dayClock);
        return change;
    }
    // The stale test: rings that never made a call are forgotten.
    if (quiet > StaleLimit) {
        change.forgotten = tally_ > 0;
        tally_ = 0;
        kept_ = false;
    }
    return change;
}

double CallDetector::secondsToNext(double dayClock) const {
    if (settling_) return std::max(0.0, RingSettling - secondsSince(ringStamp_, dayClock));
    const double quiet = secondsSince(lastRingStamp_, dayClock);
    if (enoughRings()) return std::max(0.0, QuietWindow + ClockTick - quiet);
    if (tally_ > 0) return std::max(0.0, StaleLimit + ClockTick - quiet);
    return Never;
}

}  // namespace zv
