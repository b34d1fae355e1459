#pragma once
// A request to stop from outside (SIGTERM, SIGINT), as the watch mode sees it.
//
// The POSIX implementation installs no handler: it blocks the two signals while it
// lives, so they stay pending, and requested() looks at the pending set. Nothing
// is interrupted half-way, and no flag is shared with a handler. Blocked signals
// are not passed on to the programs started (see posix_processes.hpp). A wait
// blocks in ppoll on a signalfd of the two, which a pending request makes readable.
//
// Every wait of the watch mode goes through waitFor, so the housekeeping it is given
// (the on-call and on-ring programs) is attended to in each of them: a program that
// ends is reaped when it ends, and one past its time limit killed then, however
// long the wait (an error trap's pause of minutes) was to be.
#include <signal.h>

#include <vector>

#include "base/housekeeping.hpp"

namespace zv {

class StopRequest {
public:
    virtual ~StopRequest() = default;
    virtual bool requested() = 0;
    // Blocks until a stop is requested, one of the descriptors has input (POLLIN) or
    // `seconds` have passed, attending to the housekeeping meanwhile (which may end
    // the wait sooner). True when woken before the time was up.
    virtual bool waitFor(double seconds, const std::vector<int>& wakeSources) = 0;
    // Housekeeping every wait attends to, from now on or no longer.
    void attendTo(Housekeeping& work) { housekeeping_.push_back(&work); }
    void stopAttending(Housekeeping& work) { std::erase(housekeeping_, &work); }

protected:
    std::vector<Housekeeping*> housekeeping_;
};

// Keeps the housekeeping attended to by the stop request's waits while it lives.
class AttendedWhileWaiting {
public:
    AttendedWhileWaiting(StopRequest& stop, Housekeeping& work) : stop_(stop), work_(work) { stop_.attendTo(work_); }
    ~AttendedWhileWaiting() { stop_.stopAttending(work_); }
    AttendedWhileWaiting(const AttendedWhileWaiting&) = delete;
    AttendedWhileWaiting& operator=(const AttendedWhileWaiting&) = delete;

private:
    StopRequest& stop_;
    Housekeeping& work_;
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
    bool block(double seconds, const std::vector<int>& wakeSources);

    sigset_t stopSignals_{};
    sigset_t previousMask_{};
    int signalFd_ = -1;  // readable while a request is pending
};

}  // namespace zv
