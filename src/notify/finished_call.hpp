#pragma once
// What happens to a call once it is over, the same on both front ends: its record
// goes into the CALLS RECEIVED list, its line into the call log (--log-calls), and it
// is told to the event sink and handed to the on-call program.
#include <string>

#include "modem/caller_id_packet.hpp"
#include "notify/call_list.hpp"
#include "notify/event_sink.hpp"
#include "notify/notifier.hpp"
#include "notify/received_call_log.hpp"
#include "platform/clock/clock.hpp"
#include "platform/files/files.hpp"

namespace zv {

struct FinishedCall {
    LocalTime firstRing;  // when its first ring was heard (when it ended, for a call of no rings)
    LocalTime ended;      // when it was judged over
    long rings = 0;
    CallerId caller;  // from caller ID, as far as the line gave it
    std::string listedName = {};  // the DIALER list's name for the number; empty for none
};

// The call's CALLS RECEIVED slot: its record, with the caller's number and names
// after it as far as they are known (see caller_rows.hpp).
std::string listedRecord(const FinishedCall& call);

// The call as the event sink and the on-call program see it (times to the second).
CallData callData(const FinishedCall& call, long callNumber);

// Notes each finished call: the list, the call log, the event sink, the on-call
// program. A call that cannot be put into the call log stops nothing: why is kept
// as the log status until a call is logged again, and told as an error. A line that
// waits for a log another program holds waits in `waiting`, which outlives this
// (the calls list keeps it for the run), and is tried again from the loop.
class CallNotes {
public:
    CallNotes(Notifier& notifier, Files& files, Clock& clock, const std::string& logFileName,
              ReceivedCallLog& waiting)
        : notifier_(notifier), files_(files), clock_(clock), logFileName_(logFileName), waiting_(waiting) {}

    // Returns true when the log status changed with this call.
    bool note(CallList& calls, const FinishedCall& call);
    // Each pass of a loop: tries again the lines that wait for the log, when it is
    // time. True when the log status changed.
    bool retryLog();
    // How long the loop may wait before retryLog has work.
    double secondsToLogRetry() { return waiting_.secondsToNext(clock_.monotonic()); }
    // The program stops: a last try, and each line that still waits is told as not logged.
    void giveUpLog();
    // Why the last call is not in the call log; empty when it is (or none was to be).
    const std::string& logStatus() const { return logStatus_; }

private:
    bool logCall(const FinishedCall& call);
    bool told(const ReceivedCallLog::Tried& tried);

    Notifier& notifier_;
    Files& files_;
    Clock& clock_;
    const std::string& logFileName_;
    ReceivedCallLog& waiting_;
    std::string logStatus_;
};

}  // namespace zv
