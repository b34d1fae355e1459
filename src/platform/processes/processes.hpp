#pragma once
// Other programs the notifier starts: a program with its arguments and extra
// environment, run directly (never through a shell, so no byte of an argument or a
// variable is ever read as a command), without waiting for it. Each runs in a
// process group of its own, so that what it starts in turn (a pipeline, a command
// left running in the background) goes with it: its time limit and the end of
// the Processes service kill the whole group. The caller asks reap() whenever the
// service is due (Housekeeping): it collects the programs that have ended and kills
// those that ran past their time limit. Only the programs started here are waited
// for.
#include <string>
#include <vector>

#include "base/housekeeping.hpp"

namespace zv {

struct ProcessLaunch {
    std::string program;                 // a path, or a name looked up in PATH
    std::vector<std::string> args = {};  // after the program name
    // NAME=value entries added to (or replacing in) the program's inherited environment.
    std::vector<std::string> environment = {};
    // Standard output and standard error go to ours, or to /dev/null. Standard input
    // is always /dev/null.
    bool keepOutput = false;
    double timeLimit = 60;  // seconds on the monotonic clock, then SIGKILL to its group
};

struct ProcessEnd {
    int id = 0;  // also the id of its process group
    std::string program;
    int exitStatus = -1;    // 0..255 when it exited; -1 when a signal ended it
    int signal = 0;         // the signal that ended it, or 0
    bool timedOut = false;  // killed for running past its time limit
};

class Processes {
public:
    virtual ~Processes() = default;
    // Starts the program and returns its id. A program that cannot be started at
    // all (not found, not executable) raises PlatformError (53, 70, 67, 7).
    virtual int start(const ProcessLaunch& launch) = 0;
    // The programs that have ended since the last call, oldest first; kills the
    // groups past their time limit (a program is reported once it is gone). Never
    // blocks but for a program just killed.
    virtual std::vector<ProcessEnd> reap() = 0;
    // Programs started and not yet reported.
    virtual int running() const = 0;
    // Readable when a program has ended, so that a wait wakes to reap it at once;
    // -1 when there is no such descriptor.
    virtual int wakeDescriptor() const { return -1; }
    // Seconds until reap() has a group to kill (or must look again for programs it
    // cannot be woken for); Housekeeping::NothingDue when nothing runs.
    virtual double secondsUntilDue() { return Housekeeping::NothingDue; }
};

}  // namespace zv

namespace zv {

// For a caller that never starts anything (no --on-call program).
class NoProcesses final : public Processes {
public:
    int start(const ProcessLaunch&) override { return 0; }
    std::vector<ProcessEnd> reap() override { return {}; }
    int running() const override { return 0; }
};

}  // namespace zv
