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
//   --help, --version
#include <string>
#include <vector>

#include "base/env_lookup.hpp"
#include "notify/notify_options.hpp"

namespace zv {

struct Options {
    bool watch = false;
    bool probe = false;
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

// Exit status of a refused command line.
inline constexpr int UsageExitStatus = 2;

}  // namespace zv
