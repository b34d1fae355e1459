#include "platform/serial/uucp_lock.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/error_trap.hpp"

namespace zv {

namespace {

// The lock files this process holds, for the signal handler that removes them when
// the program is ended by a signal. Fixed storage, as a signal handler may not
// allocate; written only with the signals blocked.
constexpr std::size_t MaxHeld = 8;
struct HeldLocks {
    std::array<std::array<char, 512>, MaxHeld> paths{};
    std::array<volatile sig_atomic_t, MaxHeld> used{};
};
HeldLocks held;

constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS};
struct sigaction previous[std::size(EndingSignals)];
bool handlersInstalled = false;

extern "C" void removeHeldLocks(int sig) {
    const int savedErrno = errno;
    for (std::size_t i = 0; i < MaxHeld; ++i)
        if (held.used[i]) ::unlink(held.paths[i].data());
    // The signal goes on to whoever had it before (the terminal's restore, then the
    // default action).
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
        if (EndingSignals[i] == sig) ::sigaction(sig, &previous[i], nullptr);
    ::raise(sig);
    errno = savedErrno;
}

class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

void installHandlers() {
    if (handlersInstalled) return;
    handlersInstalled = true;
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
        struct sigaction old{};
        ::sigaction(EndingSignals[i], nullptr, &old);
        previous[i] = old;
        if (old.sa_handler == SIG_IGN) continue;  // nohup's ignored signals stay ignored
        struct sigaction sa{};
        sa.sa_handler = removeHeldLocks;
        sigemptyset(&sa.sa_mask);
        ::sigaction(EndingSignals[i], &sa, nullptr);
    }
}

void remember(const std::string& path) {
    if (path.size() >= held.paths[0].size()) return;
    SignalsBlocked blocked;
    installHandlers();
    for (std::size_t i = 0; i < MaxHeld; ++i) {
        if (held.used[i]) continue;
        std::memcpy(held.paths[i].data(), path.c_str(), path.size() + 1);
        held.used[i] = 1;
        return;
    }
}

void forget(const std::string& path) {
    SignalsBlocked blocked;
    for (std::size_t i = 0; i < MaxHeld; ++i)
        if (held.used[i] && path == held.paths[i].data()) held.used[i] = 0;
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The PID a lock file names, 0 when it names none (binary or garbage content).
long lockOwner(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;  // gone, or not ours to read: no lock we can judge
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buf[n] = '\0';
    char* end = nullptr;
    const long pid = std::strtol(buf, &end, 10);
    while (*end == ' ' || *end == '\n' || *end == '\r') ++end;
    return pid > 0 && *end == '\0' ? pid : 0;
}

bool alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// A lock held by another live program raises 68; a stale one is removed.
void checkLock(const std::string& file) {
    const long owner = lockOwner(file);
    if (owner < 0) return;
    if (owner > 0 && owner != ::getpid() && alive(owner))
        raise(err::DeviceUnavailable, file + ": the port is in use by process " + std::to_string(owner));
    ::unlink(file.c_str());
}

// Writes the lock under a temporary name and links it to its own, so that nobody
// ever reads a half-written lock. False when the directory takes no file.
bool createLock(const std::string& lockDir, const std::string& file) {
    std::string temp = lockDir + "/LTMP." + std::to_string(::getpid()) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
    const bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, text, 11) == 11;
    ::close(fd);
    const int linked = written ? ::link(temp.c_str(), file.c_str()) : -1;
    const int e = errno;
    ::unlink(temp.c_str());
    if (linked == 0) return true;
    if (written && e == EEXIST) {
        checkLock(file);  // another program took it at this moment: raises 68
        return createLock(lockDir, file);
    }
    return false;
}

}  // namespace

std::string lockDirectory(const EnvLookup& getenv) {
    const char* dir = getenv("ZADOVAZI_LOCK_DIR");
    return dir && *dir ? dir : "/var/lock";
}

std::vector<std::string> lockNames(const std::string& path) {
    char buf[4096];
    if (!::realpath(path.c_str(), buf)) return {"LCK.." + lastComponent(path)};
    std::string device = buf;
    const bool givenAsDevice = device == path;
    if (device.starts_with("/dev/")) device.erase(0, 5);
    for (char& c : device)
        if (c == '/') c = '_';
    std::vector<std::string> names;
    if (!givenAsDevice) names.push_back("LCK.." + lastComponent(path));
    if (names.empty() || names.front() != "LCK.." + device) names.push_back("LCK.." + device);
    return names;
}

void UucpLock::acquire(const std::string& lockDir, const std::string& path) {
    release();
    const std::vector<std::string> names = lockNames(path);
    for (const std::string& name : names) checkLock(lockDir + "/" + name);
    try {
        // The device's own name first: that is the name every program agrees on.
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            const std::string file = lockDir + "/" + *it;
            if (!createLock(lockDir, file)) continue;
            files_.push_back(file);
            remember(file);
        }
    } catch (...) {
        release();
        throw;
    }
}

void UucpLock::release() noexcept {
    for (const std::string& file : files_) {
        // Only a lock that is still ours is removed.
        if (lockOwner(file) == ::getpid()) ::unlink(file.c_str());
        forget(file);
    }
    files_.clear();
}

}  // namespace zv
