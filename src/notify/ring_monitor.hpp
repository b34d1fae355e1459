#pragma once
// Waiting for calls: the rings counted, each call listed when it is over, and the
// pager called after it when the settings ask for that.
#include "notify/call_list.hpp"
#include "notify/notifier.hpp"
#include "platform/services.hpp"
#include "settings/derived_settings.hpp"

namespace zv {

// The ACTIVATE entry of the main menu. Checks the port, then shows the CALLS RECEIVED
// list and waits for calls: rings (the ring indicator, or the R key) are counted, a
// call whose rings have stopped is recorded, the call wait is counted down and the
// pager is dialled; then the list is shown again and waiting resumes. Returns when
// the user presses ESC. Reads comPort, ringCount, callWait, comDevice and initString;
// dialCommand is handed to the dialer and set back afterwards.
// The loop drives a call watch (call_watch.hpp) with the keys: the modem is made
// ready for calls while the waiting rows show. Each ring heard, each caller, each
// finished call and each pager result is told to the notifier's event sink; the
// on-call program is started for each call before the countdown, and without the
// pager option the countdown and the pager call are left out.
void ringMonitor(Services& sys, DerivedSettings& derived, CallList& calls, Notifier& notifier);

}  // namespace zv
