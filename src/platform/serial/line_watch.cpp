#include "platform/serial/line_watch.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace zv {
namespace {

// The signal that ends a thread's TIOCMIWAIT: a real-time one, which nothing else
// in the program uses, caught by a handler that does nothing, so that the ioctl
// returns EINTR.
int stopSignal() { return SIGRTMIN + 3; }

extern "C" void onStopSignal(int) {}

void catchStopSignal() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the ioctl must end
    ::sigaction(stopSignal(), &sa, nullptr);
}

int lines(int fd) {
    int status = 0;
    return ::ioctl(fd, TIOCMGET, &status) == 0 ? status : 0;
}

}  // namespace

LineWatch::LineWatch(int fd, int mask, Sampler sample) : fd_(fd), mask_(mask), sample_(std::move(sample)) {
    if (!sample_) sample_ = [fd] { return lines(fd); };
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0 || stop_ < 0) {
        if (wake_ >= 0) ::close(wake_);
        if (stop_ >= 0) ::close(stop_);
        throw std::runtime_error("eventfd");
    }
    catchStopSignal();
    thread_ = std::thread([this] { run(); });
}

LineWatch::~LineWatch() {
    stopping_ = true;
    const std::uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    // A thread inside TIOCMIWAIT hears only a signal; it is sent until the thread
    // has ended, since it may arrive just before the thread enters the ioctl.
    const pthread_t t = thread_.native_handle();
    while (!finished_.load()) {
        ::pthread_kill(t, stopSignal());
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 1);
    }
    thread_.join();
    ::close(wake_);
    ::close(stop_);
}

bool LineWatch::acknowledge() {
    std::uint64_t count = 0;
    return ::read(wake_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

void LineWatch::run() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, stopSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);  // whatever the creating thread blocks
    waitForChanges();
    if (!stopping_) sampleForChanges();
    finished_ = true;
}

// Blocks in the driver until a watched line changes; returns when the driver
// cannot do that, or when the watch ends.
void LineWatch::waitForChanges() {
    while (!stopping_) {
        if (::ioctl(fd_, TIOCMIWAIT, mask_) == 0) {
            notify();
            continue;
        }
        if (errno == EINTR) continue;
        return;  // not offered by this driver (or the device failed): sample instead
    }
}

void LineWatch::sampleForChanges() {
    sampling_ = true;
    int last = sample_() & mask_;
    pollfd stop{stop_, POLLIN, 0};
    constexpr int IntervalMs = static_cast<int>(SamplingInterval * 1000);
    while (!stopping_) {
        if (::poll(&stop, 1, IntervalMs) > 0) break;
        const int now = sample_() & mask_;
        if (now != last) notify();
        last = now;
    }
}

void LineWatch::notify() {
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

}  // namespace zv
