#pragma once
// --purge-before and --purge-older-than: LOG PURGE without the screen, for a timer
// or a script. The call log is the one the settings name (LOG FILE NAME); it is
// purged by the same routine as PURGE, with its rule (an entry dated on the date
// stays), its safe replacement and its locking against appends.
#include <ostream>
#include <string>

#include "app/options.hpp"
#include "platform/clock/clock.hpp"
#include "platform/files/files.hpp"

namespace zv {

// The date MM-DD-YY before which entries go: the one asked for, or the date
// olderThanDays days before today.
std::string purgeCutoffDate(const PurgeRequest& request, const LocalTime& today);

// Purges the call log that the configuration named by options.baseNameText names,
// saying on `out` how many lines stayed and went. Returns the exit status: 0 after
// the purge, ConfigExitStatus when the settings name no log to purge (the reason on
// `errors`), 1 when the purge failed (the file and the cause on `errors`; the log
// is as it was).
int runPurgeCommand(Files& files, Clock& clock, const Options& options, std::ostream& out, std::ostream& errors);

}  // namespace zv
