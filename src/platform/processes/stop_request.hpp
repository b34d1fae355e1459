#pragma once
// A request to stop from outside (SIGTERM, SIGINT), as the watch mode sees it.
//
// The POSIX implementation installs no handler: it blocks the two signals while it
// lives, so they stay pending, and requested() looks at the pending set. Nothing
// is interrupted half-way, and no flag is shared with a handler. Blocked signals
// are not passed on to the programs started (see posix_processes.hpp). A wait
// blocks in ppoll on a signalfd of the two, which a pending request makes readable.
#include <signal.h>

#include <vector>

namespace zv {

class StopRequest {
public:
    virtual ~StopRequest() = default;
    virtual bool requested() = 0;
    // Blocks until a stop is requested, one of the descriptors has input (POLLIN) or
    // `seconds` have passed. True when woken before the time was up.
    virtual bool waitFor(double seconds, const std::vector<int>& wakeSources) = 0;
};

class SignalStopRequest final : public StopRequest {
public:
    SignalStopRequest();
    // Takes a pending request, then gives back the signal mask as it was.
    ~SignalStopRequest() override;
    SignalStopRequest(const SignalStopRequest&) = delete;
    SignalStopRequest& operator=(const SignalStopRequest&) = delete;
    bool requested() override;
    bool waitFor(double seconds, const std::vector<int>& wakeSources) override;

private:
    sigset_t stopSignals_;
    sigset_t previousMask_;
    int signalFd_ = -1;  // readable while a request is pending
};

}  // namespace zv
