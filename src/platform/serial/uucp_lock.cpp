#include "platform/serial/uucp_lock.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/ending_signals.hpp"
#include "base/error_trap.hpp"
#include "base/signals_blocked.hpp"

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
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
HeldLocks held;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
EndingSignalChain chain;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

extern "C" void removeHeldLocks(int sig) {
    const int savedErrno = errno;
    for (std::size_t i = 0; i < MaxHeld; ++i)
        if (held.used[i]) ::unlink(held.paths[i].data());
    // The signal goes on to whoever had it before (the terminal's restore, then the
    // default action).
    chain.handOn(sig);
    errno = savedErrno;
}

void installHandlers() { chain.install(removeHeldLocks); }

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

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool endsField(char c) { return isBlank(c) || c == '\n' || c == '\r' || c == '\0'; }

// The ASCII form; 0 when the bytes are not in it.
long asciiPid(std::string_view bytes, long pidMax) {
    std::size_t i = 0;
    while (i < bytes.size() && isBlank(bytes[i])) ++i;
    const std::size_t digits = i;
    long pid = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        // Past the largest PID it can only grow: no process has it.
        if (pid > pidMax) continue;
        pid = pid * 10 + (bytes[i] - '0');
    }
    if (i == digits) return 0;                               // no digits
    if (i < bytes.size() && !endsField(bytes[i])) return 0;  // "12ab": garbage
    return pid;
}

// What stands at a lock file's name.
struct LockEntry {
    enum class Kind {
        Nothing,     // no such name
        LockFile,    // a regular file, read
        NoLockFile,  // a link, a directory, a FIFO, a device
        Unreadable,  // a regular file we may not read
    } kind = Kind::Nothing;
    long pid = 0;      // LockFile: the PID it names, 0 for none
    dev_t device = 0;  // LockFile: which file it was
    ino_t inode = 0;
    std::string what;  // NoLockFile, Unreadable: what it is
};

std::string kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

// Looks at the name without following a link, and reads it only when it is a
// regular file: opened without waiting and never through a link, its type checked
// again on the descriptor, so that a name swapped meanwhile is not read either.
LockEntry lookAt(const std::string& file) {
    LockEntry entry;
    struct stat named {};
    // No such name, or a lock folder that is not there or may not be looked into
    // (no lock file can be written there either: the port goes without one).
    if (::lstat(file.c_str(), &named) != 0) return entry;
    if (!S_ISREG(named.st_mode)) {
        entry.kind = LockEntry::Kind::NoLockFile;
        entry.what = kindOf(named.st_mode);
        return entry;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return entry;  // removed meanwhile
        const int e = errno;
        entry.kind = e == ELOOP ? LockEntry::Kind::NoLockFile : LockEntry::Kind::Unreadable;
        entry.what = e == ELOOP ? "a symbolic link" : std::strerror(e);
        return entry;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        entry.kind = LockEntry::Kind::NoLockFile;
        entry.what = kindOf(opened.st_mode);
        return entry;
    }
    char buf[64];
    ssize_t n = 0;
    do n = ::pread(fd, buf, sizeof buf, 0);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    entry.kind = LockEntry::Kind::LockFile;
    entry.pid = n > 0 ? lockFilePid(std::string_view(buf, static_cast<std::size_t>(n)), systemPidMax()) : 0;
    entry.device = opened.st_dev;
    entry.inode = opened.st_ino;
    return entry;
}

// kill(pid, 0) answers EPERM for a live process of another user: it is alive.
bool alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

[[noreturn]] void portInUse(const std::string& file, const std::string& why) {
    raise(err::DeviceUnavailable, file + ": " + why + ": the port counts as in use");
}

// A lock held by another live program raises 68, and so does anything at the
// name that is no lock file we can judge; a stale lock is removed.
void checkLock(const std::string& file) {
    const LockEntry entry = lookAt(file);
    switch (entry.kind) {
    case LockEntry::Kind::Nothing: return;
    case LockEntry::Kind::NoLockFile: portInUse(file, entry.what + " stands at the lock file's name");
    case LockEntry::Kind::Unreadable: portInUse(file, "a lock file that cannot be read (" + entry.what + ")");
    case LockEntry::Kind::LockFile: break;
    }
    if (entry.pid > 0 && entry.pid != ::getpid() && alive(entry.pid))
        raise(err::DeviceUnavailable, file + ": the port is in use by process " + std::to_string(entry.pid));
    // Only the file that was judged goes: one put there since is looked at anew.
    struct stat now {};
    if (::lstat(file.c_str(), &now) != 0 || now.st_dev != entry.device || now.st_ino != entry.inode) return;
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        portInUse(file, std::string("a stale lock file that cannot be removed (") + std::strerror(errno) + ")");
}

// Writes the lock under a temporary name and links it to its own, so that nobody
// ever reads a half-written lock. False when the directory takes no file. A name
// that another program takes at the same moment is judged again, a few times at
// most: a lock file that keeps coming back is a port in use.
bool createLock(const std::string& lockDir, const std::string& file) {
    constexpr int Attempts = 3;
    for (int attempt = 1;; ++attempt) {
        std::string temp = lockDir + "/LTMP." + std::to_string(::getpid()) + ".XXXXXX";
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return false;
        char text[16];
        std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
        const bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, text, 11) == 11;
        ::close(fd);
        const int linked = written ? ::link(temp.c_str(), file.c_str()) : -1;
        const int e = errno;
        ::unlink(temp.c_str());
        if (linked == 0) return true;
        if (!written || e != EEXIST) return false;
        if (attempt == Attempts) portInUse(file, "a lock file that comes back as soon as it is removed");
        checkLock(file);  // raises 68 for a holder; removes a stale lock
    }
}

}  // namespace

long lockFilePid(std::string_view bytes, long pidMax) {
    long pid = 0;
    // Four bytes that are not all digits, blanks and line ends are the binary form.
    const bool text = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return (c >= '0' && c <= '9') || isBlank(c) || c == '\n' || c == '\r';
    });
    if (bytes.size() == sizeof(std::int32_t) && !text) {
        std::int32_t binary = 0;
        std::memcpy(&binary, bytes.data(), sizeof binary);
        pid = binary;
    } else {
        pid = asciiPid(bytes, pidMax);
    }
    return pid >= 1 && pid <= pidMax ? pid : 0;
}

long systemPidMax(const char* file) {
    // The largest value the kernel allows for pid_max on 64-bit systems.
    constexpr long LinuxLimit = 4194304;
    long pidMax = 0;
    if (std::FILE* f = std::fopen(file, "re")) {
        if (std::fscanf(f, "%ld", &pidMax) != 1) pidMax = 0;
        std::fclose(f);
    }
    return pidMax > 0 && pidMax <= LinuxLimit ? pidMax : LinuxLimit;
}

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
        const LockEntry entry = lookAt(file);
        if (entry.kind == LockEntry::Kind::LockFile && entry.pid == ::getpid()) ::unlink(file.c_str());
        forget(file);
    }
    files_.clear();
}

}  // namespace zv
