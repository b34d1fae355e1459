#pragma once
// The cycle both front ends run while they wait for calls: a waiting phase of the
// call watch until a call is over, the call noted, the call wait and the pager call
// when one is due, and the next phase. What differs between ACTIVATE and the watch
// mode is the front end's: how it waits (keys and the screen, or a stop request and
// the watchdog) and what it shows.
//
// How this works: each phase begins the watch anew (WaitingPhase) and passes it
// until a call is finished or the front end leaves; every pass goes to the ringing
// call (the on-ring program, who rings) before anything else is decided. The pager
// is called once the line is quiet: dialling while a call rings would answer it, so
// while a call that began as the recorded one ended rings on, the cycle goes back to
// waiting, and one pager call tells of both. The modem is prepared again for the
// phase after a pager call, and only then.
#include <string>
#include <vector>

#include "notify/call_list.hpp"
#include "notify/call_watch.hpp"
#include "notify/finished_call.hpp"
#include "notify/notifier.hpp"
#include "notify/ringing_call.hpp"

namespace zv {

class CallFrontEnd {
public:
    // How a wait between two passes ended.
    enum class Woken {
        Timely,   // its time, the modem or the ring line: the next pass
        KeyRing,  // R: a ring on the line, in the next pass
        Leave,    // ESC: the line taken from a blocked caller is given back, and the cycle ends
        Stop,     // a stop request: the line taken from a blocked caller is given back, and the cycle ends
    };

    virtual ~CallFrontEnd() = default;

    // How it waits. Between two passes: at most `seconds`, ended early by input on
    // `wakeFds` (the modem channel, the ring line's watch).
    virtual Woken wait(double seconds, const std::vector<int>& wakeFds) = 0;
    // The call wait before a pager call, and the pager call; false ends the cycle.
    virtual bool callWait() = 0;
    virtual bool pagerCall() = 0;

    // What it shows and does besides; nothing unless it says. A waiting phase is
    // about to begin (and to open the channel, whose failure the trap shows).
    virtual void phaseComing() {}
    // Before each pass, and right after it, before the ringing call has it.
    virtual void beforePass() {}
    virtual void passed(const CallWatch::Pass&) {}
    // The phase goes on: as it begins, and after each pass that does not end it.
    // callerText: who rings (ringingCallerText()); rowChanged: it, or the log
    // status, changed since the last time (as the phase begins: a caller rings on).
    virtual void waiting(const CallInProgress&, const std::string& /*callerText*/, bool /*rowChanged*/) {}
    // The phase is over and its call noted: the call, or none when the phase ended
    // for a pager call that waited for the line to be quiet.
    virtual void recorded(const FinishedCall*) {}
};

class CallCycle {
public:
    CallCycle(CallWatch& watch, CallNotes& notes, CallList& calls, Notifier& notifier)
        : watch_(watch), notes_(notes), calls_(calls), notifier_(notifier) {}

    // Waits for calls, one after the other, until the front end leaves.
    void run(CallFrontEnd& frontEnd);

private:
    struct PhaseEnd {
        enum class How { Call, PagerDue, Leave, Stop } how = How::Call;
        FinishedCall call = {};
        bool ringsOn = false;  // a call rings as the phase ends
    };
    // One waiting phase, until a call is finished, the front end leaves, or
    // (pagerOwed) the line is quiet again for a pager call that waited.
    PhaseEnd phase(CallFrontEnd& frontEnd, RingingCall& ringing, bool modemUsedSince, bool pagerOwed);

    CallWatch& watch_;
    CallNotes& notes_;
    CallList& calls_;
    Notifier& notifier_;
};

}  // namespace zv
