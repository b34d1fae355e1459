#pragma once
// Other programs the notifier starts: a program with its arguments and extra
// environment, run directly (never through a shell, so no byte of an argument or a
// variable is ever read as a command), without waiting for it. The caller asks
// reap() now and then: it collects the programs that have ended and kills those
// that ran past their time limit. Only the programs started here are waited for.
#include <string>
#include <vector>

namespace zv {

struct ProcessLaunch {
    std::string program;            // a path, or a name looked up in PATH
    std::vector<std::string> args = {};  // after the program name
    // NAME=value entries added to (or replacing in) the program's inherited environment.
    std::vector<std::string> environment = {};
    // Standard output and standard error go to ours, or to /dev/null. Standard input
    // is always /dev/null.
    bool keepOutput = false;
    double timeLimit = 60;  // seconds, then SIGKILL
};

struct ProcessEnd {
    int id = 0;
    std::string program;
    int exitStatus = -1;  // 0..255 when it exited; -1 when a signal ended it
    int signal = 0;       // the signal that ended it, or 0
    bool timedOut = false;
};

class Processes {
public:
    virtual ~Processes() = default;
    // Starts the program and returns its id. A program that cannot be started at
    // all (not found, not executable) raises PlatformError (53, 70, 67, 7).
    virtual int start(const ProcessLaunch& launch) = 0;
    // The programs that have ended since the last call, oldest first; kills the
    // ones past their time limit (they are reported once they are gone).
    virtual std::vector<ProcessEnd> reap() = 0;
    // Programs started and not yet reported.
    virtual int running() const = 0;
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
