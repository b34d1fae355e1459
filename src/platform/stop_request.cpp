#include "platform/stop_request.hpp"

namespace zv {

SignalStopRequest::SignalStopRequest() {
    sigemptyset(&stopSignals_);
    sigaddset(&stopSignals_, SIGTERM);
    sigaddset(&stopSignals_, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals_, &previousMask_);
}

SignalStopRequest::~SignalStopRequest() { sigprocmask(SIG_SETMASK, &previousMask_, nullptr); }

bool SignalStopRequest::requested() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1;
}

}  // namespace zv
