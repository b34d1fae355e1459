#include "notify/ringing_call.hpp"

#include "notify/call_record.hpp"
#include "notify/caller_rows.hpp"

namespace zv {

bool RingingCall::passed(const CallWatch::Pass& pass, long callNumber) {
    const std::string before = callerText_;
    if (pass.finished || pass.forgotten) over();
    // The call recorded in this pass takes the number: a call that rings on after
    // it, whose first ring ended it, is the one after.
    if (pass.finished) ++callNumber;
    // The ring that begins a call, after one recorded, forgotten or gone quiet,
    // makes the program due once more.
    if (pass.rang == 1) trigger_.callOver();
    if (pass.rang > 0) ringsHeard_ = pass.rang;
    if (pass.callerKnown) {
        callerKnown_ = true;
        const CallerId& caller = pass.current.caller;
        callerText_ = ringingCallerText(caller.number, caller.name, pass.current.listedName);
    }
    if (trigger_.due(ringsHeard_, callerKnown_))
        notifier_.onRing.start(ringingCallData(pass.current, ringsHeard_, callerKnown_, callNumber));
    return callerText_ != before;
}

void RingingCall::over() {
    ringsHeard_ = 0;
    callerKnown_ = false;
    callerText_.clear();
}

CallData ringingCallData(const CallInProgress& call, long ringsHeard, bool callerKnown, long callNumber) {
    const LocalTime firstRing = roundedToSecond(call.firstRing);
    CallData data;
    data.date = dateText(firstRing);
    data.time = timeText(firstRing);
    data.firstRingDate = data.date;
    data.firstRingTime = data.time;
    data.rings = ringsHeard;
    if (callerKnown) {
        data.number = call.caller.number;
        data.name = call.caller.name;
        data.listedName = call.listedName;
    }
    data.callNumber = callNumber;
    return data;
}

}  // namespace zv
