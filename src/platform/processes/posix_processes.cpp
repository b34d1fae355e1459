#include "platform/processes/posix_processes.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "base/ending_signals.hpp"
#include "base/error_trap.hpp"
#include "base/signals_blocked.hpp"
#include "platform/processes/process_tree.hpp"

extern char** environ;  // NOLINT: POSIX has the program declare it

namespace zv {
namespace {

// The inherited environment with the launch's entries added or replacing theirs.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> byName;
    std::vector<std::string> order;
    auto put = [&](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('='));
        if (!byName.contains(name)) order.push_back(name);
        byName[name] = entry;
    };
    for (char** e = environ; e && *e; ++e) put(*e);
    for (const std::string& entry : extra) put(entry);
    std::vector<std::string> merged;
    merged.reserve(order.size());
    for (const std::string& name : order) merged.push_back(byName[name]);
    return merged;
}

int errorCodeFor(int error) {
    switch (error) {
    case ENOENT: return err::FileNotFound;
    case EACCES:
    case EPERM: return err::PermissionDenied;
    case EAGAIN:
    case EMFILE:
    case ENFILE: return err::TooManyFiles;
    case ENOMEM: return err::OutOfMemory;
    default: return err::PathFileAccessError;
    }
}

// posix_spawn's attribute and file-action objects, destroyed on every way out.
struct SpawnSetup {
    posix_spawnattr_t attr{};
    posix_spawn_file_actions_t actions{};
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// A descriptor that becomes readable when the process ends; -1 where the system
// has none (kernels before 5.3). The call itself, as older C libraries lack it.
int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// What the handler of an ending signal needs, at namespace scope as a handler can
// reach nothing else: the groups of the programs started and not yet gone (0: a
// free slot), the handlers it stands in front of, and room for its look at /proc.
// Written only with the signals blocked.
constexpr std::size_t MaxGroups = 64;
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
volatile sig_atomic_t startedGroups[MaxGroups];
EndingSignalChain chain;
ProcessSnapshot handlerSnapshot;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

bool startedHere(pid_t pid) noexcept {
    for (std::size_t i = 0; i < MaxGroups; ++i)
        if (startedGroups[i] == pid) return true;
    return false;
}

// A child of ours that we did not start: one that a program of ours left and that
// was handed to us as the subreaper. What we run without a group of its own (a
// child of the tests' own) stays in ours and is none.
bool isOrphan(const ProcessEntry& entry) noexcept {
    return entry.parent == ::getpid() && entry.group != ::getpgrp() && !startedHere(entry.pid);
}

// Ends every program's group and tree, and every orphan with what it started.
void endEveryTree(ProcessSnapshot& snapshot) noexcept {
    snapshot.take();
    for (std::size_t i = 0; i < MaxGroups; ++i)
        if (const pid_t group = startedGroups[i]; group > 0) killTree(snapshot, group, true);
    for (std::size_t i = 0; i < snapshot.size(); ++i)
        if (snapshot[i].state != 'Z' && isOrphan(snapshot[i])) killTree(snapshot, snapshot[i].pid, false);
}

extern "C" void endChildrenOnSignal(int sig) {
    const int savedErrno = errno;
    endEveryTree(handlerSnapshot);
    // The signal goes on to whoever had it before (the lock files' removal, the
    // terminal's restore, then the default action, which ends us by it).
    chain.handOn(sig);
    errno = savedErrno;
}

void installHandlers() { chain.install(endChildrenOnSignal); }

void rememberGroup(pid_t group) {
    for (std::size_t i = 0; i < MaxGroups; ++i)
        if (startedGroups[i] == 0) {
            startedGroups[i] = group;
            return;
        }
}

void forgetGroup(pid_t group) {
    SignalsBlocked blocked;
    for (std::size_t i = 0; i < MaxGroups; ++i)
        if (startedGroups[i] == group) startedGroups[i] = 0;
}

}  // namespace

// The latest limit of a program this service started that is not over yet; none
// when all are over.
std::optional<double> PosixProcesses::latestLimit() const {
    std::optional<double> latest;
    const double now = clock_.monotonic();
    for (double limit : limits_)
        if (limit > now && (!latest || limit > *latest)) latest = limit;
    return latest;
}

namespace {

// The orphans that reach us, shared by every PosixProcesses of the program: the
// subreaper is the process, and an orphan's program may be any of theirs. Each
// is ended when the latest limit of the programs then known is over (a program
// that leaves one, by setsid or as a daemon, is at most that old), and reaped.
struct OrphanCare {
    struct Orphan {
        pid_t pid;
        double deadline;  // monotonic
        int pidfd;        // -1: none on this system
    };
    int epoll = ::epoll_create1(EPOLL_CLOEXEC);  // readable when a known orphan ended
    std::vector<Orphan> known;
    std::vector<const PosixProcesses*> services;  // each knows the limits of its programs
    double nextLook = 0;
};

OrphanCare& orphanCare() {
    static OrphanCare care;
    return care;
}

// SIGKILL has been sent: waits for the end a moment, within the loop's bound.
pid_t waitBriefly(pid_t pid, int pidfd, int& status) {
    constexpr int BoundMs = 50;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r != 0) return r;
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        ::poll(&p, 1, BoundMs);
    } else {
        for (int ms = 0; ms < BoundMs && (r = waitpid(pid, &status, WNOHANG)) == 0; ++ms) ::usleep(1000);
        return r;
    }
    return waitpid(pid, &status, WNOHANG);
}

}  // namespace

bool programFound(const std::string& program, const char* path) {
    auto runnable = [](const std::string& file) {
        struct stat st {};
        return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0;
    };
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return runnable(program);
    const std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t from = 0;;) {
        const std::size_t colon = dirs.find(':', from);
        const std::string dir = dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        // An empty entry is the current folder.
        if (runnable((dir.empty() ? std::string(".") : dir) + "/" + program)) return true;
        if (colon == std::string::npos) return false;
        from = colon + 1;
    }
}

PosixProcesses::PosixProcesses(Clock& clock)
    : clock_(clock), epoll_(::epoll_create1(EPOLL_CLOEXEC)), snapshot_(std::make_unique<ProcessSnapshot>()) {
    // What a program leaves behind when it ends (a command that called setsid, a
    // daemon) comes to us instead of to init, so it can be ended and reaped.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    orphanCare().services.push_back(this);
    if (const int orphans = orphanCare().epoll; epoll_ >= 0 && orphans >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = orphans;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, orphans, &ev);
    }
}

PosixProcesses::~PosixProcesses() {
    // Every tree at once, then the reaping: nothing gets away meanwhile.
    snapshot_->take();
    for (const Child& child : children_) killTree(*snapshot_, child.pid, true);
    for (const Lingering& group : lingering_) killTree(*snapshot_, group.group, true);
    for (std::size_t i = 0; i < snapshot_->size(); ++i)
        if ((*snapshot_)[i].state != 'Z' && isOrphan((*snapshot_)[i])) killTree(*snapshot_, (*snapshot_)[i].pid, false);
    for (Child& child : children_) {
        int status = 0;
        waitBriefly(child.pid, child.pidfd, status);
        forgetPidfd(child);
        forgetGroup(child.pid);
    }
    for (const Lingering& group : lingering_) forgetGroup(group.group);
    std::erase(orphanCare().services, this);
    // The orphans killed, and those their ends hand to us, are reaped as they go:
    // a look each few milliseconds, a tenth of a second at most.
    constexpr int Looks = 20;
    for (int look = 0; look < Looks; ++look) {
        reapOrphans();
        snapshot_->take();
        bool left = false;
        for (std::size_t i = 0; i < snapshot_->size(); ++i)
            if (isOrphan((*snapshot_)[i])) {
                killTree(*snapshot_, (*snapshot_)[i].pid, false);
                left = waitpid((*snapshot_)[i].pid, nullptr, WNOHANG) == 0 || left;
            }
        if (!left) break;
        ::usleep(5000);
    }
    reapOrphans();
    if (epoll_ >= 0) close(epoll_);
}

int PosixProcesses::start(const ProcessLaunch& launch) {
    SpawnSetup setup;
    // A clean signal mask and default actions: nothing of ours carries over. A
    // process group of its own, so that what it starts can be killed with it.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    if (!launch.keepOutput) {
        posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
    } else {
        // Our standard output carries the event lines: the program writes to stderr.
        posix_spawn_file_actions_adddup2(&setup.actions, 2, 1);
    }
    // Only standard input, output and error: not the modem's port, the call log, or
    // whatever we were given by the one who started us.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    std::vector<std::string> argStorage{launch.program};
    argStorage.insert(argStorage.end(), launch.args.begin(), launch.args.end());
    std::vector<std::string> envStorage = mergedEnvironment(launch.environment);
    std::vector<char*> argv, envp;
    for (std::string& a : argStorage) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envStorage) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    {
        // Known to the ending signals' handler from its first moment on.
        SignalsBlocked blocked;
        installHandlers();
        const int rc =
            posix_spawnp(&pid, launch.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
        if (rc != 0) raise(errorCodeFor(rc), launch.program + ": " + std::strerror(rc));
        rememberGroup(pid);
    }
    Child child{pid, launch.program, clock_.monotonic() + launch.timeLimit};
    limits_.push_back(child.deadline);
    child.pidfd = epoll_ >= 0 ? openPidfd(pid) : -1;
    if (child.pidfd >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = child.pidfd;
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, child.pidfd, &ev) != 0) forgetPidfd(child);
    }
    children_.push_back(child);
    return static_cast<int>(pid);
}

void PosixProcesses::forgetPidfd(Child& child) {
    if (child.pidfd < 0) return;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, child.pidfd, nullptr);
    close(child.pidfd);
    child.pidfd = -1;
}

std::vector<ProcessEnd> PosixProcesses::reap() {
    std::vector<ProcessEnd> ended;
    const double now = clock_.monotonic();
    bool changed = false;  // something ended or was killed: the orphans are looked for
    for (auto it = children_.begin(); it != children_.end();) {
        int status = 0;
        pid_t r = waitpid(it->pid, &status, WNOHANG);
        // One that ended before it was looked at ended by itself, however late
        // this look comes; only one still running past its limit is killed, with
        // all it started, in its group or out of it.
        if (r == 0 && !it->killed && now >= it->deadline) {
            snapshot_->take();
            killTree(*snapshot_, it->pid, true);
            it->killed = true;
            changed = true;
            killedAt(now);
            r = waitBriefly(it->pid, it->pidfd, status);
        }
        if (r == 0) {
            ++it;  // a killed one is told once it is gone: its pidfd wakes the wait
            continue;
        }
        changed = true;
        ProcessEnd end;
        end.id = static_cast<int>(it->pid);
        end.program = it->program;
        end.timedOut = it->killed;
        if (r == it->pid && WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
        if (r == it->pid && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
        ended.push_back(end);
        // What the program left running in its group stays until its time is up.
        if (!it->killed && kill(-it->pid, 0) == 0)
            lingering_.push_back(Lingering{it->pid, it->deadline});
        else
            forgetGroup(it->pid);
        forgetPidfd(*it);
        it = children_.erase(it);
    }
    if (killLingering(now)) killedAt(now);
    lookAfterOrphans(now, changed);
    return ended;
}

bool PosixProcesses::killLingering(double now) {
    bool killed = false;
    std::erase_if(lingering_, [&](const Lingering& group) {
        if (now >= group.deadline) {
            snapshot_->take();
            killTree(*snapshot_, group.group, true);
            killed = true;
        } else if (kill(-group.group, 0) == 0) {
            return false;
        }
        forgetGroup(group.group);  // killed, or gone by itself
        return true;
    });
    return killed;
}

// Finds the orphans that have reached us, ends those past their time and reaps
// those that ended. /proc is read when something ended or was killed (what it left
// may have come to us), when a known orphan is due, and otherwise at most once a
// second while there is anything to look after.
void PosixProcesses::lookAfterOrphans(double now, bool somethingEnded) {
    OrphanCare& care = orphanCare();
    std::erase_if(limits_, [&](double limit) { return limit <= now; });
    const bool orphanDue = std::any_of(care.known.begin(), care.known.end(),
                                       [&](const OrphanCare::Orphan& o) { return o.deadline <= now; });
    const bool watching = !children_.empty() || !lingering_.empty() || !care.known.empty();
    const bool look =
        somethingEnded || orphanDue || reapOrphans() || now <= afterKill_ || (watching && now >= care.nextLook);
    if (!look) return;
    care.nextLook = now + 1;
    snapshot_->take();
    // A program of any service may have left it: the latest limit of them all holds.
    double latestLimit = now;
    for (const PosixProcesses* service : care.services)
        if (const std::optional<double> limit = service->latestLimit()) latestLimit = std::max(latestLimit, *limit);
    for (std::size_t i = 0; i < snapshot_->size(); ++i) {
        const ProcessEntry& entry = (*snapshot_)[i];
        if (entry.state == 'Z' || !isOrphan(entry)) continue;
        if (std::none_of(care.known.begin(), care.known.end(),
                         [&](const OrphanCare::Orphan& o) { return o.pid == entry.pid; })) {
            OrphanCare::Orphan orphan{entry.pid, latestLimit, openPidfd(entry.pid)};
            if (orphan.pidfd >= 0 && care.epoll >= 0) {
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.fd = orphan.pidfd;
                epoll_ctl(care.epoll, EPOLL_CTL_ADD, orphan.pidfd, &ev);
            }
            care.known.push_back(orphan);
        }
    }
    for (const OrphanCare::Orphan& orphan : care.known)
        if (orphan.deadline <= now) {
            killTree(*snapshot_, orphan.pid, false);
            killedAt(now);
        }
    // Zombies handed to us that nobody knew of (a killed program's setsid child).
    for (std::size_t i = 0; i < snapshot_->size(); ++i)
        if ((*snapshot_)[i].state == 'Z' && isOrphan((*snapshot_)[i])) waitpid((*snapshot_)[i].pid, nullptr, WNOHANG);
    reapOrphans();
}

void PosixProcesses::killedAt(double now) {
    constexpr double LookingAfterAKill = 1;
    afterKill_ = now + LookingAfterAKill;
}

// Reaps every orphan that has ended, known or not; true when one was reaped or
// is still there to be reaped.
bool PosixProcesses::reapOrphans() {
    OrphanCare& care = orphanCare();
    bool any = false;
    std::erase_if(care.known, [&](OrphanCare::Orphan& orphan) {
        if (waitpid(orphan.pid, nullptr, WNOHANG) == 0) {
            any = any || orphan.deadline <= clock_.monotonic();
            return false;
        }
        any = true;
        if (orphan.pidfd >= 0) {
            epoll_ctl(care.epoll, EPOLL_CTL_DEL, orphan.pidfd, nullptr);
            close(orphan.pidfd);
        }
        return true;
    });
    return any;
}

double PosixProcesses::secondsUntilDue() {
    const OrphanCare& care = orphanCare();
    const double now = clock_.monotonic();
    // Right after a kill, what it ended is reaped in short steps as it comes to us.
    constexpr double AfterKillStep = 0.05;
    if (now <= afterKill_) return AfterKillStep;
    if (children_.empty() && lingering_.empty() && care.known.empty()) return Housekeeping::NothingDue;
    double due = Housekeeping::NothingDue;
    for (const Child& child : children_) {
        if (!child.killed) due = std::min(due, child.deadline - now);
        // Without a pidfd nothing tells of its end: it is looked at each second.
        if (child.pidfd < 0) due = std::min(due, 1.0);
    }
    for (const Lingering& group : lingering_) due = std::min(due, group.deadline - now);
    for (const OrphanCare::Orphan& orphan : care.known) {
        // One killed already is reaped when its pidfd says it is gone.
        if (orphan.deadline > now) due = std::min(due, orphan.deadline - now);
        if (orphan.pidfd < 0) due = std::min(due, 1.0);
    }
    return std::max(due, 0.0);
}

}  // namespace zv
