#pragma once
// A call while it still rings, the same on both front ends: the --on-ring program
// started for it once (see on_ring_trigger.hpp), with the call's data so far, and
// who rings, for row 4 of the ACTIVATE screen. The owner's loop hands it every pass
// of its call watch; one lives as long as the watch, so that a call that began in
// the pass that finished the one before rings on into the next waiting phase with
// its program already started.
#include <string>

#include "notify/call_watch.hpp"
#include "notify/notifier.hpp"
#include "notify/on_ring_trigger.hpp"

namespace zv {

class RingingCall {
public:
    explicit RingingCall(Notifier& notifier) : notifier_(notifier) {}

    // After each pass of the call watch. callNumber: the number the next call to be
    // recorded is to have in this run (the calls so far and one; the ringing call's
    // is one more when the pass finished a call). True when who rings changed.
    bool passed(const CallWatch::Pass& pass, long callNumber);
    // Who rings, as row 4 shows it ("CALLER: MOM  5551234"); empty while no caller
    // is known, and again once the call is recorded or forgotten.
    const std::string& callerText() const { return callerText_; }

private:
    void over();

    Notifier& notifier_;
    OnRingTrigger trigger_;
    long ringsHeard_ = 0;  // the tally of the call's last ring heard (settling or not)
    bool callerKnown_ = false;
    std::string callerText_;
};

// The call that still rings as the on-ring program sees it: the date and time of
// its first ring, the rings heard so far, and the caller once known.
CallData ringingCallData(const CallInProgress& call, long ringsHeard, bool callerKnown, long callNumber);

}  // namespace zv
