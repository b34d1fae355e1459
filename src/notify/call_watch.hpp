#pragma once
// Waiting for a call, as both front ends do it: the modem made ready for calls while
// rings are already counted, the ring sources looked at, the rings handed to the
// call detector, and each ring and each caller told to the event sink as it is heard.
//
// How this works: the owner keeps one CallWatch while it waits for calls (the ring
// indicator's level, the caller ID parser and a call that rings as the last one
// ends carry over from one waiting phase to the next). Its loop calls begin() as a
// waiting phase begins, then pass() each time its wait ends, with or without an R
// from the keyboard (R is a ring on the line: it settles), and end() when the phase
// is over (a WaitingPhase does both). Between
// passes it waits at most waitLimit() seconds, ended early by input on wakeFds() (and
// by a key or a stop request, which are the loop's own). pass() says what changed,
// for the loop's screen and for whatever hooks onto a call:
//   - prepared: the modem answered ATS0=0 (or had its time) in this pass;
//   - rang: a ring was heard (told as a ring event), with the tally it makes;
//   - callerKnown: the caller ID of the call in progress is complete, while it still
//     rings (told as a caller event, with the DIALER list's name for the number):
//     the report parser says it can grow no more (a packet by its length, a block
//     with both number and name, a form that is all its family sends), a ring came
//     after the fields, or, for a block that might still have grown, the modem has
//     been quiet for CallerQuiet seconds since;
//   - forgotten: rings that made no call were forgotten, with their caller: at the
//     stale limit, or as a new call begins before the limit came; and caller ID
//     whose call never rang, at the stale limit after it came;
//   - finished: the call is over; the loop leaves the waiting phase with it;
//   - current: the call in progress as the pass leaves it (its tally as the screen
//     shows it, whether it rings, its caller, listed name and first ring), so that
//     nobody asks the watch afterwards; begin() gives the same as a phase begins.
// A new call begins with a ring more than the quiet window after the last one, or
// with caller ID of another caller than the rings had (its first ring is the one
// just before, which is told again as ring 1). Either ends the call before at once:
// it is finished in that pass, with the caller it had, when it has enough rings,
// and the new call's ring and caller are already the watch's, so the next waiting
// phase goes on with them. A pass that finishes a call may therefore also say rang
// and callerKnown: those are the new call's.
// A ring is told when it is heard, with the tally it makes; the tally the screen
// shows changes when it is counted: at once for a ring the modem reports, after its
// settling time for one on the line. The caller's listed name is looked
// up once, as the caller becomes known, and goes with the finished call; a list
// that cannot be read is told to the event sink (see caller_names.hpp).
// With a CallScreening, a finished call carries whether the pager is called for it
// (see call_screening.hpp), and a blocked caller is hung up on as soon as it is
// known: the modem takes the line and drops it again while the passes go on, and the
// call, which rings no more, is a call however few its rings.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modem/hang_up_sequence.hpp"
#include "modem/modem_preparation.hpp"
#include "modem/modem_session.hpp"
#include "notify/call_detector.hpp"
#include "notify/call_screening.hpp"
#include "notify/caller_names.hpp"
#include "notify/event_sink.hpp"
#include "notify/finished_call.hpp"
#include "notify/ring_sources.hpp"

namespace zv {

// The call in progress, as a pass of the watch leaves it.
struct CallInProgress {
    long tally = 0;          // the rings counted, as the screen shows them
    bool ringing = false;    // rings are counted for it, or its first ring settles
    CallerId caller;         // as far as it was reported
    std::string listedName;  // the DIALER list's name for the caller, once it is known
    LocalTime firstRing;     // when its first ring was heard
};

class CallWatch {
public:
    // Seconds of silence from the modem after which caller ID fields that might
    // still have grown are taken as complete.
    static constexpr double CallerQuiet = 0.5;

    CallWatch(ModemLine line, std::uint16_t uartBase, long ringCount, const std::string& comDevice,
              const std::string& initString, EventSink& events, CallerNames& names, CallScreening* screening = nullptr);
    ~CallWatch() { end(); }
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

    // A waiting phase begins now: nothing counted (unless a call rang on as the last
    // phase ended), and, when something else used the modem since the last phase
    // (the pager call) or it was never prepared, the modem channel opened anew and
    // the first command of the modem's preparation sent. Otherwise the modem stays
    // as it was, so that a call that rings on keeps its caller ID and its rings.
    // Gives the call in progress as the phase begins.
    CallInProgress begin(bool modemUsedSince = true);
    // The waiting phase is over: the ring line's watch is stopped, so that the
    // channel may be closed (the pager call opens it anew).
    void end() { sources_.disarm(); }
    // The owner stops watching for good (ESC): a line taken from a blocked caller is
    // given back now, not left off the hook until the hold would have ended.
    void giveBackLine();

    struct Pass {
        bool prepared = false;
        long rang = 0;  // 0: no ring heard in this pass
        bool callerKnown = false;
        bool forgotten = false;
        std::optional<FinishedCall> finished;
        CallInProgress current;
    };
    // One pass; keyRing: the user pressed R, which stands in for a ring.
    Pass pass(bool keyRing);

    // Seconds the loop may wait before the next pass, when nothing wakes it sooner.
    double waitLimit();
    std::vector<int> wakeFds() const { return sources_.wakeFds(); }

private:
    CallInProgress inProgress() const;
    void prepareModem();
    void sendPreparation(double now, Pass& pass);
    void heardFromModem(const RingSources::Heard& heard, double now, Pass& pass);
    void tellCaller(Pass& pass);
    FinishedCall finishedCall(const LocalTime& now, long rings, CallerId caller, std::string listedName);
    void hangUpOnBlocked(double now);
    void forgetRings(Pass& pass);
    // Caller ID came, and no ring of its call yet.
    bool callerUnrung() const { return !detector_.ringing() && !sources_.caller().empty(); }
    // True when the ring ended the call before it.
    bool ringHeard(const CallDetector::Change& change, const LocalTime& now, const CallerId& callerBefore,
                   const std::string& listedBefore, bool fieldsFollow, Pass& pass);
    void otherCaller(double reading, const LocalTime& now, const CallerId& callerBefore,
                     const std::string& listedBefore, Pass& pass);
    // Caller ID fields among the reports from this one on.
    static bool callerFieldsFrom(const std::vector<UnsolicitedEvent>& reports, std::size_t from);
    void callEnded(const CallDetector::Change& change, const LocalTime& now, const CallerId& caller,
                   const std::string& listedName, bool callerIsNext, Pass& pass);

    ModemLine line_;
    EventSink& events_;
    CallerNames& names_;
    // Whom the pager is called for and whom the modem hangs up on; none: every call
    // is paged for and nobody is hung up on.
    CallScreening* screening_;
    HangUpSequence hangUp_;
    bool hangUpDue_ = false;     // a blocked caller became known (its call may not have rung yet)
    double hangUpDueAt_ = 0;     // when (DayClock)
    bool hungUpOnCall_ = false;  // the call in progress was hung up on
    std::string comDevice_;
    std::string initString_;
    RingSources sources_;
    CallDetector detector_;
    ModemPreparation preparation_;
    bool prepared_ = false;
    LocalTime firstRing_;
    LocalTime lastRingAt_;        // when the last ring was heard
    bool callerPending_ = false;  // caller ID fields came that were not told yet
    double lastByteAt_ = 0;       // when the modem last sent something (DayClock)
    double callerAt_ = 0;         // when the last caller ID field came (DayClock)
    std::string listedName_;
};

// One waiting phase of a call watch: begun on construction, ended however the
// owner's loop leaves it. modemUsedSince: see CallWatch::begin().
class WaitingPhase {
public:
    explicit WaitingPhase(CallWatch& watch, bool modemUsedSince = true)
        : watch_(watch), begun_(watch_.begin(modemUsedSince)) {}
    ~WaitingPhase() { watch_.end(); }
    WaitingPhase(const WaitingPhase&) = delete;
    WaitingPhase& operator=(const WaitingPhase&) = delete;
    // The call in progress as the phase began: one that rang on, or none.
    const CallInProgress& begun() const { return begun_; }

private:
    CallWatch& watch_;
    CallInProgress begun_;
};

}  // namespace zv
