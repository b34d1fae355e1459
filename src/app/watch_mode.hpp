#pragma once
// --watch: ACTIVATE without a terminal. Loads the configuration, derives the
// settings and runs the ring monitor on the configured port until a stop is
// requested, with the watch-mode services (watch_services.hpp) in sys, and events
// going to the sink. A configuration that cannot be read, or a port that is not
// available, ends the run at once with a message on the error stream.
#include <ostream>

#include "app/options.hpp"
#include "app/program_state.hpp"
#include "notify/event_sink.hpp"
#include "platform/processes/processes.hpp"
#include "platform/processes/service_manager.hpp"
#include "platform/processes/stop_request.hpp"
#include "platform/services.hpp"

namespace zv {

struct WatchServices {
    Services& sys;  // the screen draws nothing; keyboard and trap are the watch ones
    EventSink& events;
    Processes& processes;
    StopRequest& stop;
    ServiceManager& manager;
    std::ostream& errors;  // the one-line reasons for ending at start-up
};

// Exit status of a run that could not start.
inline constexpr int WatchStartFailed = 1;

// Returns the exit status: 0 after a stop request, WatchStartFailed otherwise.
int runWatch(WatchServices& watch, ProgramState& state, const Options& options);

}  // namespace zv
