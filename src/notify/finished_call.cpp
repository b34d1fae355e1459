/*
 * Takes a finished call through its list record, its log line, its event and the on-call program,
 * in that order. Every try at the log, whether for a new line, a retry or the last one at the end,
 * passes its outcome through told, which alone changes the log status and reports whether it
 * changed. Lines that wait for the log are held in waiting_, not here, so the status follows what
 * waiting_ still holds.
 */
#include "notify/finished_call.hpp"

#include "base/error_messages.hpp"
#include "notify/call_record.hpp"
#include "notify/caller_rows.hpp"
#include "notify/received_call_log.hpp"

namespace zv {

std::string listedRecord(const FinishedCall& call) {
    return receivedRow(callRecord(call.ended, call.rings), call.caller.number, call.caller.name, call.listedName);
}

CallData callData(const FinishedCall& call, long callNumber) {
    // Each moment is rounded once, before its date and time are taken from it, so the two agree
    // when rounding crosses midnight.
    const LocalTime ended = roundedToSecond(call.ended);
    const LocalTime firstRing = roundedToSecond(call.firstRing);
    CallData data;
    data.date = dateText(ended);
    data.time = timeText(ended);
    data.firstRingDate = dateText(firstRing);
    data.firstRingTime = timeText(firstRing);
    data.rings = call.rings;
    data.number = call.caller.number;
    data.name = call.caller.name;
    data.callNumber = callNumber;
    data.listedName = call.listedName;
    data.paged = call.page.paged();
    data.notPaged = std::string(call.page.eventWord());
    data.hungUp = call.hungUp;
    return data;
}

bool CallNotes::note(CallList& calls, const FinishedCall& call) {
    addCall(calls, listedRecord(call));
    // With logging off, logCall is not run and the status stays as it is. A log error is told
    // before the call's own event.
    const bool statusChanged = notifier_.options.logCalls && logCall(call);
    // callCount is read after addCall has put this call on the list.
    const CallData data = callData(call, calls.callCount);
    notifier_.events.tell(CallEvent{data});
    notifier_.onCall.start(data);
    return statusChanged;
}

// Puts the call into the call log; true when the log status changed.
bool CallNotes::logCall(const FinishedCall& call) {
    const std::string line = receivedCallLine(loggedCallerName(call.caller.name, call.listedName), call.caller.number,
                                              roundedToSecond(call.firstRing), call.rings);
    return told(waiting_.append(files_, logFileName_, line, clock_.monotonic()));
}

bool CallNotes::retryLog() { return told(waiting_.retry(files_, clock_.monotonic())); }

void CallNotes::giveUpLog() {
    // The time is set ahead by RetryEvery so that this last try is due even right after another
    // one. It comes before takeWaiting, so a line that goes in now is not told as lost.
    told(waiting_.retry(files_, clock_.monotonic() + ReceivedCallLog::RetryEvery));
    for (const auto& [logFileName, line] : waiting_.takeWaiting())
        notifier_.events.tell(
            ErrorEvent{err::PermissionDenied, errorMessage(err::PermissionDenied),
                       "call not logged: " + logFileName + " stayed locked by another program until the end: " + line});
}

// What a try at the log changed: the log status, and the error or recovered event.
bool CallNotes::told(const ReceivedCallLog::Tried& tried) {
    // Read first, because the branches below overwrite the status.
    const bool failedBefore = !logStatus_.empty();
    if (tried.failure) {
        const PlatformError& failure = *tried.failure;
        logStatus_ = callNotLoggedText(logFileName_, failure);
        notifier_.events.tell(ErrorEvent{failure.code(), errorMessage(failure.code()),
                                         "call not logged: " + std::string(failure.what())});
        return true;
    }
    if (tried.waitedLong) {
        logStatus_ = CallsWaitForLogText;
        const std::size_t n = waiting_.waiting();
        notifier_.events.tell(ErrorEvent{err::PermissionDenied, errorMessage(err::PermissionDenied),
                                         "call not logged yet: " + logFileName_ + " is locked by another program; " +
                                             std::to_string(n) + (n == 1 ? " call waits" : " calls wait") +
                                             " and goes in once it is free"});
        return true;
    }
    // The status stays until no line waits: if two of three waiting lines go in, one is left and
    // nothing changes yet.
    if (tried.logged == 0 || waiting_.waiting() != 0) return false;
    logStatus_.clear();
    // Without an earlier failure, a logged call tells no event and returns false.
    if (failedBefore) notifier_.events.tell(RecoveredEvent{});
    return failedBefore;
}

}  // namespace zv
