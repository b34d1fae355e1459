#pragma once
// --watch: waiting for calls without a terminal or a person, on the configured port
// until a stop is requested (app/watch_command.hpp reads the configuration first).
// Its loop is the call cycle of notify/call_cycle.hpp, as in ACTIVATE: every call is
// recorded, logged (--log-calls), told, handed to the on-call program and paged,
// with the events going to the sink; while it rings it is told with the DIALER
// list's name for the caller, and handed to the on-ring program. A port that is not
// available ends the run at once with a message on the error stream.
#include <ostream>

#include "base/exit_status.hpp"
#include "notify/call_list.hpp"
#include "notify/event_sink.hpp"
#include "notify/notify_options.hpp"
#include "platform/clock/clock.hpp"
#include "platform/files/files.hpp"
#include "platform/processes/processes.hpp"
#include "platform/processes/service_manager.hpp"
#include "platform/processes/stop_request.hpp"
#include "platform/serial/serial.hpp"
#include "settings/derived_settings.hpp"
#include "watch/watch_services.hpp"

namespace zv {

struct WatchServices {
    Clock& clock;
    Files& files;
    Serial& serial;
    ErrorTrap& trap;  // the watch trap: failures are told and retried
    EventSink& events;
    Processes& processes;      // the on-call programs
    Processes& ringProcesses;  // the on-ring programs
    StopRequest& stop;
    ServiceManager& manager;
    Heartbeat& heartbeat;
    std::ostream& errors;  // the one-line reasons for ending at start-up
};

// Exit status of a run that the settings or the port refuse: no configuration, one
// it cannot work with, a port that is not there or may not be opened. A service
// manager is told not to try again (RestartPreventExitStatus=78).
inline constexpr int WatchStartFailed = ConfigExitStatus;
// Exit status of a start whose port another program holds: a later try may work.
inline constexpr int WatchPortBusy = 1;

// Watches the port of the derived settings for calls, kept in `calls`. Returns the
// exit status: 0 after a stop request, WatchStartFailed or WatchPortBusy for a port
// that cannot be used.
int watchForCalls(WatchServices& watch, const DerivedSettings& derived, CallList& calls, const NotifyOptions& options);

}  // namespace zv
