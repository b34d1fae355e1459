#pragma once
// Work that has to be done while the program waits, whatever it waits for: the
// on-call programs, reaped as soon as they end and killed at their time limit even
// while the program waits for the modem to come back.
//
// How this works: the work says when it is next due (seconds from now) and names a
// descriptor that becomes readable when it is due sooner (a program ended). A wait
// that attends to it (waitAttending) blocks no longer than until the work is due,
// wakes on that descriptor too, and does the work before it returns. The work never
// blocks, and once done its descriptor is quiet again, so the next wait blocks.
#include <algorithm>
#include <vector>

#include "base/seconds_per_day.hpp"

namespace zv {

class Housekeeping {
public:
    // A time until due for work that is never due by the clock alone (a day).
    static constexpr double NothingDue = SecondsPerDay;

    virtual ~Housekeeping() = default;
    // Readable (POLLIN) when the work is due; -1 when there is no such descriptor.
    virtual int wakeDescriptor() = 0;
    // Seconds until the work is due by the clock: 0 when it is due now.
    virtual double secondsUntilDue() = 0;
    // Does what is due, without blocking.
    virtual void attend() = 0;
};

// Runs a wait of at most `seconds` through block(limit, descriptors) (true when it
// was woken before its limit), with the works' descriptors among the wait's own and
// the first work's due moment as the limit when that comes first; then attends to
// each work. True when the wait ended before `seconds`. Without work: block alone.
template <class Block>
bool waitAttending(const std::vector<Housekeeping*>& works, double seconds, const std::vector<int>& wakeSources,
                   Block&& block) {
    if (works.empty()) return block(seconds, wakeSources);
    std::vector<int> fds = wakeSources;
    double due = seconds;
    for (Housekeeping* work : works) {
        if (const int fd = work->wakeDescriptor(); fd >= 0) fds.push_back(fd);
        due = std::min(due, std::max(work->secondsUntilDue(), 0.0));
    }
    const bool woken = block(due, fds);
    for (Housekeeping* work : works) work->attend();
    return woken || due < seconds;
}

}  // namespace zv
