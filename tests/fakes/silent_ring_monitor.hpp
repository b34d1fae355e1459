#pragma once
// ACTIVATE run with a notifier that tells nothing and runs nothing (the pager is
// still called), for tests that look only at the screen, the modem and the files.
#include "activate/ring_monitor.hpp"
#include "notify/notifier.hpp"

namespace zv {

inline void ringMonitor(Services& sys, DerivedSettings& derived, CallList& calls) {
    SilentNotifier silent;
    ringMonitor(sys, derived, calls, silent.get());
}

}  // namespace zv
