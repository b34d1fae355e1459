#include "notify/call_screening.hpp"

namespace zv {

CallScreening::CallScreening(Files& files, const NotifyOptions& options, EventSink& events)
    : blocked_(files, options.blockFile), rule_(options.pageFor), hangUp_(options.hangUpBlocked), events_(events) {}

bool CallScreening::blocked(const std::string& number) {
    const BlockVerdict verdict = blocked_.check(number);
    tellBlockVerdict(events_, verdict);
    return verdict.blocked;
}

bool CallScreening::callerKnown(const CallerId& caller, const std::string& listedName) {
    // A caller the DIALER list names is never blocked, and so never hung up on.
    if (!hangUp_ || !listedName.empty()) return false;
    return blocked(caller.number);
}

PageDecision CallScreening::decide(const CallerId& caller, const std::string& listedName) {
    const bool listed = !listedName.empty();
    return pageDecision(rule_, caller.number, listed, !listed && blocked(caller.number));
}

}  // namespace zv
