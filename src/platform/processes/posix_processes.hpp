#pragma once
// Processes on POSIX: posix_spawnp with a clean signal mask and default signal
// actions (the watch mode blocks SIGTERM for itself; the child must not inherit
// that), standard input from /dev/null, and a process group of its own (the
// program's id is the group's). reap() uses waitpid(pid, WNOHANG) on each pid of
// ours, never waitpid(-1): it installs no SIGCHLD handler and never takes the exit
// of a child somebody else started. A child that the system reaped already
// (SIGCHLD ignored) is reported as ended with an unknown status.
//
// The wake descriptor is an epoll set of a pidfd for each running program, which
// becomes readable when the program ends; a system without pidfds has none, and
// secondsUntilDue() then asks to be looked at each second while a program runs.
// A group whose program has ended but whose other members still run lingers until
// the program's time limit, then it is killed; the destructor kills every group
// still there.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/clock/clock.hpp"
#include "platform/processes/process_tree.hpp"
#include "platform/processes/processes.hpp"

namespace zv {

// True when the program can be run: a path to an executable file, or a name found
// as one in PATH (as posix_spawnp looks it up).
bool programFound(const std::string& program, const char* path);

class PosixProcesses : public Processes {
public:
    // Time limits are measured on the clock's monotonic reading.
    explicit PosixProcesses(Clock& clock);
    // Kills what is still running, every group whole, and reaps the programs.
    ~PosixProcesses() override;
    PosixProcesses(const PosixProcesses&) = delete;
    PosixProcesses& operator=(const PosixProcesses&) = delete;

    int start(const ProcessLaunch& launch) override;
    std::vector<ProcessEnd> reap() override;
    int running() const override { return static_cast<int>(children_.size()); }
    int wakeDescriptor() const override { return epoll_; }
    double secondsUntilDue() override;

private:
    struct Child {
        pid_t pid;
        std::string program;
        double deadline;      // monotonic
        int pidfd = -1;       // -1: none on this system
        bool killed = false;  // at its limit; told once it is gone
    };
    // The rest of a group whose program has ended.
    struct Lingering {
        pid_t group;
        double deadline;  // monotonic
    };
    void forgetPidfd(Child& child);
    bool killLingering(double now);
    void lookAfterOrphans(double now, bool somethingEnded);
    bool reapOrphans();
    void killedAt(double now);
    std::optional<double> latestLimit() const;

    Clock& clock_;
    int epoll_ = -1;
    std::vector<Child> children_;
    std::vector<Lingering> lingering_;
    std::unique_ptr<ProcessSnapshot> snapshot_;  // the last look at /proc, kept for its size
    std::vector<double> limits_;                 // of every program started, kept until they are over
    // Until then, after a kill, every look reads /proc: what was killed comes to us
    // to be reaped as its parents die, which no pidfd can tell beforehand.
    double afterKill_ = -1;
};

}  // namespace zv
