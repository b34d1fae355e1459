#include "platform/wake_sources.hpp"

#include <algorithm>

namespace zv {

void WakeSources::add(int fd) {
    if (!watches(fd)) fds_.push_back(fd);
}

void WakeSources::remove(int fd) { std::erase(fds_, fd); }

bool WakeSources::watches(int fd) const { return std::find(fds_.begin(), fds_.end(), fd) != fds_.end(); }

bool WakeSources::wait(std::vector<pollfd>& own, const timespec& limit) {
    std::vector<pollfd> fds = own;
    for (pollfd& p : fds) p.revents = 0;
    const std::size_t first = fds.size();
    for (int fd : fds_) fds.push_back({fd, POLLIN, 0});
    timespec left = limit;
    const bool ready = ::ppoll(fds.data(), fds.size(), &left, nullptr) > 0;  // else time up, or a signal
    std::copy_n(fds.begin(), first, own.begin());
    if (!ready) return false;
    bool woken = false;
    for (std::size_t i = first; i < fds.size(); ++i) {
        const short seen = fds[i].revents;
        woken |= seen != 0;
        // Ready for good: it has had its wake-up, and would end every later wait at once.
        if (seen & (POLLHUP | POLLERR | POLLNVAL)) remove(fds[i].fd);
    }
    return woken;
}

}  // namespace zv
