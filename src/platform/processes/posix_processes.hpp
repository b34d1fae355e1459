#pragma once
// Processes on POSIX: posix_spawnp with a clean signal mask and default signal
// actions (the watch mode blocks SIGTERM for itself; the child must not inherit
// that), standard input from /dev/null. reap() uses waitpid(pid, WNOHANG) on each
// pid of ours, never waitpid(-1): it installs no SIGCHLD handler and never takes
// the exit of a child somebody else started. A child that the system reaped
// already (SIGCHLD ignored) is reported as ended with an unknown status.
#include <sys/types.h>

#include <vector>

#include "platform/clock/clock.hpp"
#include "platform/processes/processes.hpp"

namespace zv {

// True when the program can be run: a path to an executable file, or a name found
// as one in PATH (as posix_spawnp looks it up).
bool programFound(const std::string& program, const char* path);

class PosixProcesses : public Processes {
public:
    // Time limits are measured on the clock.
    explicit PosixProcesses(Clock& clock);
    // Kills and reaps what is still running.
    ~PosixProcesses() override;
    PosixProcesses(const PosixProcesses&) = delete;
    PosixProcesses& operator=(const PosixProcesses&) = delete;

    int start(const ProcessLaunch& launch) override;
    std::vector<ProcessEnd> reap() override;
    int running() const override { return static_cast<int>(children_.size()); }

private:
    struct Child {
        pid_t pid;
        std::string program;
        double startedAt;  // DayClock
        double timeLimit;
        bool killed = false;
    };
    Clock& clock_;
    std::vector<Child> children_;
};

}  // namespace zv
