#pragma once
// A request to stop from outside (SIGTERM, SIGINT), as the watch mode sees it.
//
// The POSIX implementation installs no handler: it blocks the two signals while it
// lives, so they stay pending, and requested() looks at the pending set. Nothing
// is interrupted half-way, and no flag is shared with a handler. Blocked signals
// are not passed on to the programs started (see posix_processes.hpp).
#include <signal.h>

namespace zv {

class StopRequest {
public:
    virtual ~StopRequest() = default;
    virtual bool requested() = 0;
};

class SignalStopRequest final : public StopRequest {
public:
    SignalStopRequest();
    // Takes a pending request, then gives back the signal mask as it was.
    ~SignalStopRequest() override;
    SignalStopRequest(const SignalStopRequest&) = delete;
    SignalStopRequest& operator=(const SignalStopRequest&) = delete;
    bool requested() override;

private:
    sigset_t stopSignals_;
    sigset_t previousMask_;
};

}  // namespace zv
