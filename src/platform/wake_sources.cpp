#include "platform/wake_sources.hpp"

#include <algorithm>
#include <span>

namespace zv {

void WakeSources::add(int fd) {
    if (!watches(fd)) fds_.push_back(fd);
}

void WakeSources::remove(int fd) { std::erase(fds_, fd); }

bool WakeSources::watches(int fd) const { return std::find(fds_.begin(), fds_.end(), fd) != fds_.end(); }

bool WakeSources::wait(std::vector<pollfd>& own, const timespec& limit) {
    // ppoll writes each entry's events, none when the time is up or a signal came.
    std::vector<pollfd> fds = own;
    const std::size_t first = fds.size();
    for (int fd : fds_) fds.push_back({fd, POLLIN, 0});
    timespec left = limit;
    const bool ready = ::ppoll(fds.data(), fds.size(), &left, nullptr) > 0;  // else time up, or a signal
    std::copy_n(fds.begin(), first, own.begin());
    if (!ready) return false;
    bool woken = false;
    for (const pollfd& source : std::span(fds).subspan(first)) {
        woken |= source.revents != 0;
        // Ready for good: it has had its wake-up, and would end every later wait at once.
        if (source.revents & (POLLHUP | POLLERR | POLLNVAL)) remove(source.fd);
    }
    return woken;
}

}  // namespace zv
