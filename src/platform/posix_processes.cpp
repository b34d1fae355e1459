#include "platform/posix_processes.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/error_trap.hpp"

extern char** environ;

namespace zv {
namespace {

// The inherited environment with the launch's entries added or replacing theirs.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> byName;
    std::vector<std::string> order;
    auto put = [&](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('='));
        if (!byName.count(name)) order.push_back(name);
        byName[name] = entry;
    };
    for (char** e = environ; e && *e; ++e) put(*e);
    for (const std::string& entry : extra) put(entry);
    std::vector<std::string> merged;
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
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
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

PosixProcesses::PosixProcesses(Clock& clock) : clock_(clock), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {}

PosixProcesses::~PosixProcesses() {
    for (Child& child : children_) {
        kill(-child.pid, SIGKILL);
        waitpid(child.pid, nullptr, 0);
        forgetPidfd(child);
    }
    for (const Lingering& group : lingering_) kill(-group.group, SIGKILL);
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

    std::vector<std::string> argStorage{launch.program};
    argStorage.insert(argStorage.end(), launch.args.begin(), launch.args.end());
    std::vector<std::string> envStorage = mergedEnvironment(launch.environment);
    std::vector<char*> argv, envp;
    for (std::string& a : argStorage) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envStorage) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, launch.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
    if (rc != 0) raise(errorCodeFor(rc), launch.program + ": " + std::strerror(rc));
    Child child{pid, launch.program, clock_.monotonic() + launch.timeLimit};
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
    for (auto it = children_.begin(); it != children_.end();) {
        int status = 0;
        pid_t r = waitpid(it->pid, &status, WNOHANG);
        // One that ended before it was looked at ended by itself, however late
        // this look comes; only one still running past its limit is killed.
        const bool timedOut = r == 0 && now >= it->deadline;
        if (timedOut) {
            kill(-it->pid, SIGKILL);  // the whole group
            do r = waitpid(it->pid, &status, 0);
            while (r < 0 && errno == EINTR);
        }
        if (r == 0) {
            ++it;
            continue;
        }
        ProcessEnd end;
        end.id = static_cast<int>(it->pid);
        end.program = it->program;
        end.timedOut = timedOut;
        if (r == it->pid && WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
        if (r == it->pid && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
        ended.push_back(end);
        // What the program left running in its group stays until its time is up.
        if (!timedOut && kill(-it->pid, 0) == 0) lingering_.push_back(Lingering{it->pid, it->deadline});
        forgetPidfd(*it);
        it = children_.erase(it);
    }
    killLingering(now);
    return ended;
}

void PosixProcesses::killLingering(double now) {
    std::erase_if(lingering_, [&](const Lingering& group) {
        if (now >= group.deadline) {
            kill(-group.group, SIGKILL);
            return true;
        }
        return kill(-group.group, 0) != 0;  // gone by itself
    });
}

double PosixProcesses::secondsUntilDue() {
    if (children_.empty() && lingering_.empty()) return Housekeeping::NothingDue;
    const double now = clock_.monotonic();
    double due = Housekeeping::NothingDue;
    for (const Child& child : children_) {
        due = std::min(due, child.deadline - now);
        // Without a pidfd nothing tells of its end: it is looked at each second.
        if (child.pidfd < 0) due = std::min(due, 1.0);
    }
    for (const Lingering& group : lingering_) due = std::min(due, group.deadline - now);
    return std::max(due, 0.0);
}

}  // namespace zv
