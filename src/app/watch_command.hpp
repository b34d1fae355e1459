#pragma once
// --watch from the command line: the configuration read and the settings derived
// and checked, then the watch mode (watch/watch_mode.hpp) on their port. A
// configuration that cannot be read, or settings the watch mode cannot work with,
// end the run at once with a message on the error stream.
#include "app/options.hpp"
#include "app/program_state.hpp"
#include "watch/watch_mode.hpp"

namespace zv {

// Returns the exit status: 0 after a stop request, WatchStartFailed or
// WatchPortBusy otherwise.
int runWatch(WatchServices& watch, ProgramState& state, const Options& options);

}  // namespace zv
