#pragma once
// The command line. Arguments that begin with "--" are options; the rest, joined
// by blanks, is the text the configuration base-name rule reads. Every option has
// an environment variable as well, and the command line wins over it:
//
//   --watch            ZADOVAZI_WATCH=1       ACTIVATE without a terminal
//   --probe            ZADOVAZI_PROBE=1       find what the modem needs, and end
//   --log-calls        ZADOVAZI_LOG_CALLS=1   keep received calls in the call log
//   --on-call PROGRAM  ZADOVAZI_ON_CALL       run PROGRAM for each finished call
//   --on-ring PROGRAM  ZADOVAZI_ON_RING       run PROGRAM for each call while it rings
//   --pager/--no-pager ZADOVAZI_PAGER=1/0     dial the pager after a call or not
//   --block FILE       ZADOVAZI_BLOCK         callers never paged for
//   --page-for all|listed|known  ZADOVAZI_PAGE_FOR  whom the pager is called for
//   --hang-up-blocked  ZADOVAZI_HANG_UP_BLOCKED=1  hang up on a blocked caller
//   --purge-before MM-DD-YY     ZADOVAZI_PURGE_BEFORE      PURGE the call log and end
//   --purge-older-than DAYS     ZADOVAZI_PURGE_OLDER_THAN  the same, the date DAYS ago
//   -h/--help, -V/--version
// An option's value may follow it or come after "=" (--on-call=/bin/page).
#include <optional>
#include <string>
#include <vector>

#include "base/env_lookup.hpp"
#include "base/exit_status.hpp"
#include "notify/notify_options.hpp"

namespace zv {

// PURGE without the screen: the call log's entries dated before a date go.
struct PurgeRequest {
    // The date MM-DD-YY, as the PURGE prompt takes it; empty when olderThanDays says.
    std::string before;
    // Entries older than this many days (the date that many days before today).
    long olderThanDays = -1;
};

struct Options {
    bool watch = false;
    bool probe = false;
    std::optional<PurgeRequest> purge;
    NotifyOptions notify;
    // The text the configuration base-name rule reads.
    std::string baseNameText;
};

struct ParsedOptions {
    enum class Action { Run, Help, Version, Refused };
    Action action = Action::Run;
    Options options;
    // For Refused: the one-line reason, without the program name.
    std::string message;
};

// args are the arguments after the program name.
ParsedOptions parseOptions(const std::vector<std::string>& args, const EnvLookup& getenv);

// The --help text (every option, the base-name rule, the ZADOVAZI_COMn variables).
std::string usageText();
std::string versionText();

// A date as --purge-before takes it: MM-DD-YY, a month 01-12 and a day that month has.
bool validPurgeDate(const std::string& text);

}  // namespace zv
