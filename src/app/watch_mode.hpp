#pragma once
// --watch: waiting for calls without a terminal or a person. Loads the configuration,
// derives the settings and waits for calls on the configured port until a stop is
// requested, driving the call watch and the ring sources on its own loop: every call
// is recorded, logged (--log-calls), told, handed to the on-call program and paged
// as in ACTIVATE, with the events going to the sink; while it rings it is told with
// the DIALER list's name for the caller, and handed to the on-ring program. A configuration that cannot be
// read, or a port that is not available, ends the run at once with a message on the
// error stream.
#include <ostream>

#include "app/options.hpp"
#include "app/program_state.hpp"
#include "app/watch_services.hpp"
#include "notify/event_sink.hpp"
#include "platform/clock/clock.hpp"
#include "platform/files/files.hpp"
#include "platform/processes/processes.hpp"
#include "platform/processes/service_manager.hpp"
#include "platform/processes/stop_request.hpp"
#include "platform/serial/serial.hpp"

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

// Returns the exit status: 0 after a stop request, WatchStartFailed or
// WatchPortBusy otherwise.
int runWatch(WatchServices& watch, ProgramState& state, const Options& options);

}  // namespace zv
