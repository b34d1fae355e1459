#include "notify/pager_console.hpp"

#include <algorithm>

namespace zv {

bool PagerConsole::pause(Clock& clock, std::int32_t stamp, double seconds) {
    for (;;) {
        const double left = seconds - secondsSince(stamp, dayClock(clock));
        if (left <= 0) return true;
        // The clock counts hundredths: a shorter wait could never move it on.
        if (DialResult cut = wait(std::max(left, ClockTick), NoKeys); cut != DialResult::None) {
            cut_ = cut;
            return false;
        }
    }
}

}  // namespace zv
