#include "platform/processes/stop_request.hpp"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace zv {

SignalStopRequest::SignalStopRequest() {
    sigemptyset(&stopSignals_);
    sigaddset(&stopSignals_, SIGTERM);
    sigaddset(&stopSignals_, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals_, &previousMask_);
    signalFd_ = signalfd(-1, &stopSignals_, SFD_NONBLOCK | SFD_CLOEXEC);
}

SignalStopRequest::~SignalStopRequest() {
    // A request that is pending has been answered by now: take it, so that giving
    // back the old mask does not deliver it (and end the program by the signal
    // instead of with its own exit status).
    const timespec now{0, 0};
    while (requested() && sigtimedwait(&stopSignals_, nullptr, &now) > 0) {
    }
    if (signalFd_ >= 0) close(signalFd_);
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool SignalStopRequest::requested() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1;
}

}  // namespace zv

namespace zv {

bool SignalStopRequest::waitFor(double seconds, const std::vector<int>& wakeSources) {
    if (requested()) return true;
    return waitAttending(housekeeping_, seconds, wakeSources,
                         [this](double limit, const std::vector<int>& fds) { return block(limit, fds); });
}

bool SignalStopRequest::block(double seconds, const std::vector<int>& wakeSources) {
    // Without a signalfd only the pending set tells of a request: the wait is cut
    // short, so that a stop is still answered within a tenth of a second.
    constexpr double WithoutSignalFd = 0.1;
    if (signalFd_ < 0) seconds = std::min(seconds, WithoutSignalFd);
    if (!(seconds > 0)) return false;  // also a NaN
    std::vector<pollfd> fds;
    if (signalFd_ >= 0) fds.push_back({signalFd_, POLLIN, 0});
    for (int fd : wakeSources) fds.push_back({fd, POLLIN, 0});
    const double whole = std::floor(seconds);
    const timespec limit{static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
    // A signal that interrupts the wait (EINTR) ends it early as well.
    return ppoll(fds.data(), fds.size(), &limit, nullptr) != 0;
}

}  // namespace zv
