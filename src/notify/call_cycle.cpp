#include "notify/call_cycle.hpp"

#include <algorithm>
#include <utility>

namespace zv {

void CallCycle::run(CallFrontEnd& frontEnd) {
    // Lives as long as the watch: a call that begins as one ends rings on.
    RingingCall ringing(notifier_);
    bool modemUsed = true;
    bool pagerWaits = false;  // for the line to be quiet
    bool pageDue = false;     // a call the pager is called for was recorded since the last pager call
    for (;;) {
        frontEnd.phaseComing();
        PhaseEnd ended = phase(frontEnd, ringing, modemUsed, pagerWaits);
        if (ended.how == PhaseEnd::How::Leave || ended.how == PhaseEnd::How::Stop) {
            // A line held for a hang-up goes back on the hook at once: a modem that
            // keeps it when DTR drops (&D0) would leave it taken.
            watch_.giveBackLine();
            return;
        }
        const bool called = ended.how == PhaseEnd::How::Call;
        if (called) {
            notes_.note(calls_, ended.call);
            pageDue = pageDue || ended.call.page.paged();
        }
        frontEnd.recorded(called ? &ended.call : nullptr);
        modemUsed = false;
        pagerWaits = false;
        if (!notifier_.options.pager || !pageDue) continue;
        pagerWaits = ended.ringsOn;
        if (pagerWaits) continue;
        pageDue = false;
        if (!frontEnd.callWait() || !frontEnd.pagerCall()) return;
        modemUsed = true;
    }
}

CallCycle::PhaseEnd CallCycle::phase(CallFrontEnd& frontEnd, RingingCall& ringing, bool modemUsedSince,
                                     bool pagerOwed) {
    const WaitingPhase phase(watch_, modemUsedSince);
    frontEnd.waiting(phase.begun(), ringing.callerText(), !ringing.callerText().empty());
    bool keyRing = false;
    for (;;) {
        frontEnd.beforePass();
        CallWatch::Pass pass = watch_.pass(keyRing);
        frontEnd.passed(pass);
        const bool callerChanged = ringing.passed(pass, calls_.callCount + 1);
        if (pass.finished) return {PhaseEnd::How::Call, std::move(*pass.finished), pass.current.ringing};
        if (pagerOwed && !pass.current.ringing) return {PhaseEnd::How::PagerDue};
        const bool logChanged = notes_.retryLog();  // lines that wait for a log another program holds
        frontEnd.waiting(pass.current, ringing.callerText(), callerChanged || logChanged);
        const double limit = std::min(watch_.waitLimit(), notes_.secondsToLogRetry());
        switch (frontEnd.wait(limit, watch_.wakeFds())) {
        case CallFrontEnd::Woken::Leave: return {PhaseEnd::How::Leave};
        case CallFrontEnd::Woken::Stop: return {PhaseEnd::How::Stop};
        case CallFrontEnd::Woken::KeyRing: keyRing = true; break;
        case CallFrontEnd::Woken::Timely: keyRing = false; break;
        }
    }
}

}  // namespace zv
