#pragma once
// Waiting for calls: the rings counted, each call listed when it is over, and the
// pager called after it when the settings ask for that.
#include "notify/call_list.hpp"
#include "notify/notifier.hpp"
#include "platform/services.hpp"
#include "settings/derived_settings.hpp"

namespace zv {

// The ACTIVATE entry of the main menu. Checks the port, then shows the CALLS RECEIVED
// list and waits for calls: rings (the ring indicator, the modem's reports, or the R
// key) are counted, a call whose rings have stopped is recorded, the call wait is
// counted down and the pager is dialled; then the list is shown again and waiting
// resumes. A call that begins as the recorded one ends is waited for first: the
// pager is called once the line is quiet. Row 4 of the waiting screen tells why the
// last call is not in the call log, or that the last pager call's dial had no
// answer from the modem, until the next call. Returns when the user presses ESC.
// Reads comPort, ringCount, callWait, comDevice, initString and dialCommand.
// The loop is the call cycle (notify/call_cycle.hpp) with the waiting screen and the
// keys as its front end: the modem is made ready for calls while the waiting rows
// show. Each ring heard, each caller, each finished call and each pager result is
// told to the notifier's event sink; the on-call program is started for each call
// before the countdown, and without the pager option the countdown and the pager
// call are left out.
void ringMonitor(Services& sys, const DerivedSettings& derived, CallList& calls, Notifier& notifier);

}  // namespace zv
