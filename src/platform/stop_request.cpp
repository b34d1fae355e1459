#include "platform/stop_request.hpp"

namespace zv {

SignalStopRequest::SignalStopRequest() {
    sigemptyset(&stopSignals_);
    sigaddset(&stopSignals_, SIGTERM);
    sigaddset(&stopSignals_, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals_, &previousMask_);
}

SignalStopRequest::~SignalStopRequest() {
    // A request that is pending has been answered by now: take it, so that giving
    // back the old mask does not deliver it (and end the program by the signal
    // instead of with its own exit status).
    const timespec now{0, 0};
    while (requested() && sigtimedwait(&stopSignals_, nullptr, &now) > 0) {
    }
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool SignalStopRequest::requested() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1;
}

}  // namespace zv
