#pragma once
// How the rings on the line make calls: which rings belong to one call, when a call
// is over, and when rings that never made a call are forgotten.
//
// How this works: the detector is fed DayClock readings (seconds since midnight, in
// hundredths) and nothing else: "a ring was heard at t" and "the time is now t". A
// ring heard starts the settling time: until DayClock reaches its ClockStamp + 3
// nothing more is heard (a ring heard meanwhile is the same ring), and then it is
// counted: as the first ring of a new call when the settling time ended more than 7
// seconds after the last counted ring's stamp (or the waiting phase's start), else
// as one more ring of the call. Its stamp is then the ClockStamp of the moment the
// settling time ended. A call is over once it has at least RingCount rings and
// DayClock is more than 7 seconds past the last stamp; rings that have not made a
// call are forgotten once DayClock is more than 8 seconds past it. Neither test is
// made during a settling time. A stamp is the nearest whole second, halves to the
// even one, and an interval whose reading lies behind its stamp has crossed midnight.
//
// The detector never waits: secondsToNext() says how long its owner may wait before
// the time alone can change something, and advance() then tells what changed.
#include <cstdint>

namespace zv {

class CallDetector {
public:
    static constexpr double RingSettling = 3;  // after a ring, nothing more is heard for this long
    static constexpr double QuietWindow = 7;   // no ring counted for longer: the call is over
    static constexpr double StaleLimit = 8;    // an unfinished ring sequence is forgotten after this
    // The clock's resolution: a test of "more than" first holds a hundredth later.
    static constexpr double Tick = 0.01;

    // What advance() found.
    struct Change {
        bool counted = false;    // a ring's settling time ended and the ring was counted
        bool finished = false;   // the call is over, with tally() rings
        bool forgotten = false;  // rings that made no call were forgotten; the tally is 0
    };

    explicit CallDetector(long ringCount) : ringCount_(ringCount) {}

    // A waiting phase begins at this reading: no ring counted, and the quiet window
    // runs from its stamp.
    void begin(double dayClock);
    // A ring heard at this reading. Returns the tally it makes once its settling time
    // is over (1 when it begins a new call), or 0 when it falls into the settling time
    // of the ring before, which it is part of. Nothing is heard once the call is over,
    // nor a ring that would begin a new call while a call with enough rings waits
    // for its quiet window to end (the call would be lost).
    long ringHeard(double dayClock);
    // The time is now this reading: the settling time, the call and the stale rings
    // are looked at, in that order.
    Change advance(double dayClock);

    // Rings counted for the call in progress (the ring still settling not among them).
    long tally() const { return tally_; }
    bool settling() const { return settling_; }
    bool finished() const { return finished_; }
    // The call in progress has enough rings and waits out its quiet window (no ring
    // settling): a ring heard now either adds to it or, too late for that, is not heard.
    bool awaitsEnd() const { return !finished_ && !settling_ && tally_ > 0 && tally_ >= ringCount_; }
    // A ring heard at this reading would begin a new call: its settling time would end
    // more than the quiet window after the last counted ring.
    bool beginsNewCall(double dayClock) const;
    // The reading at which the first ring of the call in progress was heard; the
    // reading the waiting phase began at while no ring is counted.
    double firstRingHeard() const { return firstRing_; }
    // Seconds from this reading until advance() can next find a change (0 when it can
    // now); Never when only a ring can change anything.
    double secondsToNext(double dayClock) const;
    static constexpr double Never = 86400;

private:
    // The tally a ring makes whose settling time ends at this stamp.
    long tallyAfter(std::int32_t settledAt) const;

    long ringCount_;
    long tally_ = 0;
    std::int32_t lastRingStamp_ = 0;
    bool settling_ = false;
    std::int32_t ringStamp_ = 0;  // the stamp of the ring that is settling
    double heardAt_ = 0;          // when it was heard
    double firstRing_ = 0;
    bool finished_ = false;
};

}  // namespace zv
