#pragma once
// How the rings on the line make calls: which rings belong to one call, when a call
// is over, and when rings that never made a call are forgotten.
//
// How this works: the detector is fed DayClock readings (seconds since midnight, in
// hundredths) and nothing else: "a ring was heard at t", "another caller's caller ID
// came at t" and "the time is now t". A ring is heard in one of two ways:
//   - on the line: the ring indicator came on (or the driver counted a change of it,
//     or the user pressed R). The indicator is a level that lasts as long as the
//     ringing signal, and comes on twice in a double ring, so a ring on the line
//     starts the settling time: until DayClock reaches its ClockStamp + 3 nothing more
//     is heard on the line (a ring there meanwhile is the same ring), and then it is
//     counted, as of the moment the settling time ended;
//   - reported by the modem (RING, 2, and the other families' words): a report is an
//     event, one ring however soon the next one comes, counted at once. A modem that
//     reports a ring both ways shows it twice within moments: a report during the
//     settling time of a ring on the line that no report has confirmed yet is that
//     ring, which is then counted at once; a ring on the line within the settling
//     time of a report is the reported ring.
// A ring begins a new call when it is heard more than 7 seconds after the last
// counted ring was (stamps of the moments heard; for a report its DayClock reading),
// else it is one more ring of the call: for rings on the line alone that is "its
// settling time ends more than 7 seconds after the last one's", and a modem that
// reports some rings before the line shows them and others after is measured the
// same way for each. A counted ring's stamp, from which the quiet window runs, is
// the ClockStamp of the moment it is counted: the end of its settling time, or the
// report.
// A call is over once it has at least RingCount rings and DayClock is more than 7
// seconds past the last stamp; rings that have not made a call are forgotten once
// DayClock is more than 8 seconds past it. Neither test is made during a settling
// time. A stamp is the nearest whole second, halves to the even one, and an interval
// whose reading lies behind its stamp has crossed midnight.
//
// Two calls are two calls: a ring heard that begins a new call ends the call before
// it at once (recorded when it has enough rings, forgotten when not), and is the new
// call's first ring; so does caller ID of another caller (caller ID follows a call's
// first ring, so the last ring heard is the new call's first; caller ID that comes
// long after the last ring came before its own call's first ring, as some countries
// send it, and then every ring before it is the call before's). After a call is
// over the detector goes on as a waiting phase begun at that moment: a ring heard
// in the same look is the next call's.
//
// The detector never waits: secondsToNext() says how long its owner may wait before
// the time alone can change something, and advance() then tells what changed.
#include <cstdint>

#include "platform/clock/clock.hpp"

namespace zv {

class CallDetector {
public:
    static constexpr double RingSettling = 3;  // after a ring on the line, nothing more is heard there for this long
    static constexpr double QuietWindow = 7;   // no ring counted for longer: the call is over
    static constexpr double StaleLimit = 8;    // an unfinished ring sequence is forgotten after this
    // Caller ID comes between a call's first and second ring, within this long of the
    // first; caller ID that comes later after the last ring came before its own
    // call's first ring (as some countries send it).
    static constexpr double CallerAfterRing = 5;

    // Where a ring was heard.
    enum class Source {
        Line,    // the ring indicator, its change counter, or the R key: it settles
        Report,  // the modem's report: counted at once
    };

    // What a ring, a caller or the time changed.
    struct Change {
        // A ring heard: the tally it makes once counted (1 when it begins a new call),
        // 0 when it is part of the ring before. Another caller: 1 when the last ring
        // heard became the first of the new call.
        long tally = 0;
        bool counted = false;   // a ring was counted now (a settling time over, or a report)
        bool finished = false;  // a call is over, with finishedRings rings
        long finishedRings = 0;
        bool forgotten = false;  // rings that made no call were forgotten
    };

    explicit CallDetector(long ringCount) : ringCount_(ringCount) {}

    // A waiting phase begins at this reading: no ring counted, and the quiet window
    // runs from its stamp.
    void begin(double dayClock);
    // A ring heard at this reading.
    Change ringHeard(double dayClock, Source source);
    // Caller ID of another caller than the one the rings had came at this reading:
    // the rings before it are a call of their own, over now. The last ring heard is
    // the new call's first (tally 1) when it was heard within CallerAfterRing
    // seconds; otherwise the new call has no ring yet.
    Change otherCaller(double dayClock);
    // The time is now this reading: the settling time, the call and the stale rings
    // are looked at, in that order.
    Change advance(double dayClock);
    // The call in progress is a call however few its rings: the modem took the line
    // and hung up on it, so it rings no more. It ends at its quiet window as any call.
    void keepCall() { kept_ = tally_ > 0 || settling_; }

    // Rings counted for the call in progress (the ring still settling not among them;
    // while a ring that begins a new call settles, the forgotten rings before it).
    long tally() const { return tally_; }
    bool settling() const { return settling_; }
    // A call rings: rings are counted for it, or its first ring settles.
    bool ringing() const { return tally_ > 0 || settling_; }
    // The reading at which the first ring of the call in progress was heard; the
    // reading the waiting phase began at while no ring is counted.
    double firstRingHeard() const { return firstRing_; }
    // Seconds from this reading until advance() can next find a change (0 when it can
    // now); Never when only a ring can change anything.
    double secondsToNext(double dayClock) const;
    static constexpr double Never = SecondsPerDay;

private:
    // The tally a ring makes that was heard at this stamp or reading.
    long tallyAt(double heardAt) const;
    // The rings counted so far are over as a call of their own.
    void endCall(Change& change);
    // Counts a ring at this reading, with the stamp the quiet window runs from.
    void count(long tally, std::int32_t stamp, std::int32_t heardStamp, double heardAt, Change& change);
    // A ring on the line at this reading is part of the last ring heard.
    bool lineDeaf(double dayClock) const;
    // The rings counted make a call once they are over.
    bool enoughRings() const { return tally_ > ringCount_ - 1 || (kept_ && tally_ > 0); }

    long ringCount_;
    long tally_ = 0;
    bool kept_ = false;                // the call in progress is a call whatever its rings (keepCall)
    std::int32_t lastRingStamp_ = 0;   // the quiet window and the stale limit run from it
    std::int32_t lastHeardStamp_ = 0;  // when the last counted ring was heard
    bool settling_ = false;
    std::int32_t ringStamp_ = 0;  // the stamp of the ring that is settling
    double heardAt_ = 0;          // when it was heard
    bool deaf_ = false;           // the line is deaf from deafStamp_ for the settling time
    std::int32_t deafStamp_ = 0;
    double lastHeardAt_ = 0;  // when the last counted ring was heard
    double firstRing_ = 0;
};

}  // namespace zv
