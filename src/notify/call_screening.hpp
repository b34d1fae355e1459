#pragma once
// Whom a call is paged for, and the callers the modem hangs up on, for the call
// watch both front ends share.
//
// How this works: the call watch asks callerKnown() as soon as a ringing call's
// caller ID is complete: true when the modem is to take the line and drop it again
// (--hang-up-blocked, a blocked caller the DIALER list does not name). When the call
// is over it asks decide(), which applies --page-for and the block list to the
// caller as it ended (a call without caller ID is UNKNOWN to the block list). The
// block list is read again when it changes; a list that cannot be read is told once
// to the event sink and blocks nobody until it can be read again.
#include <string>

#include "modem/caller_id_packet.hpp"
#include "notify/blocked_callers.hpp"
#include "notify/event_sink.hpp"
#include "notify/notify_options.hpp"
#include "notify/page_rule.hpp"
#include "platform/files/files.hpp"

namespace zv {

class CallScreening {
public:
    CallScreening(Files& files, const NotifyOptions& options, EventSink& events);

    // The caller of a call that still rings is known: true when the modem is to
    // hang up on it now.
    bool callerKnown(const CallerId& caller, const std::string& listedName);
    // What the rules make of a call that is over.
    PageDecision decide(const CallerId& caller, const std::string& listedName);

private:
    bool blocked(const std::string& number);

    BlockedCallers blocked_;
    PageFor rule_;
    bool hangUp_;
    EventSink& events_;
};

}  // namespace zv
