#pragma once
// The descriptors whose input ends a blocking wait early (the modem channel, an
// eventfd another thread writes), and the wait on them.
//
// How this works: a descriptor that is closed, hung up or in error is ready for
// ppoll for good (POLLNVAL, POLLHUP, POLLERR), so a wait on it would end at once,
// every time, and the loop around the wait would spin. Such a source wakes the one
// wait that finds it so (its owner then reads it and meets the failure), and is
// dropped from then on: later waits last until their deadline or until another
// source or descriptor is ready. Its owner removes it as before; adding it again
// (a channel opened anew on the same number) watches it again.
//
//   WakeSources sources;                      // the keyboard's
//   sources.add(modemFd);
//   std::vector<pollfd> own{{STDIN_FILENO, POLLIN, 0}};
//   const bool woken = sources.wait(own, limit);
//   if (own[0].revents & POLLIN) ... read the keys ...
#include <poll.h>
#include <time.h>

#include <vector>

namespace zv {

class WakeSources {
public:
    // Adding one twice counts once.
    void add(int fd);
    void remove(int fd);
    bool watches(int fd) const;

    // Blocks until one of `own` or of the sources is ready, a signal comes, or the
    // limit has passed. Afterwards `own` holds what ppoll found for each of them (no
    // events when none was ready). True when a source ended the wait.
    bool wait(std::vector<pollfd>& own, const timespec& limit);

private:
    std::vector<int> fds_;
};

}  // namespace zv
