/*
 * Defines the file-changing system calls in the test binary itself, so that the files layer's
 * calls land here before they reach the C library. Each wrapper hands its real call to guarded,
 * which has judge count it against the armed fault and then runs it, fails it or kills the
 * process. The armed fault and the count are plain globals without a lock, and a forked child
 * works on its own copy.
 */
#include "syscall_faults.hpp"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace zv::test {
namespace {
// The fault of the running test. A test binary's state: the interposed calls below
// have nowhere else to find it.
SyscallFault armed;
int seen = 0;

template <class F>
F real(const char* name) {
    // RTLD_NEXT looks past this binary for the name; a plain lookup could find the wrapper again
    // and recurse without end.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

enum class Verdict { Run, Fail, KillAfter, HalfThenKill };

// What to do with this call.
Verdict judge(const char* call) {
    using Kind = SyscallFault::Kind;
    if (armed.kind == Kind::None) return Verdict::Run;
    if (armed.only && std::strcmp(armed.only, call) != 0) return Verdict::Run;
    // The fault strikes once: with step 2 the first call makes seen 1 and runs, the second
    // matches, and the third makes it 3 and runs.
    if (++seen != armed.step) return Verdict::Run;
    switch (armed.kind) {
    case Kind::Fail: return Verdict::Fail;
    case Kind::KillBefore: ::raise(SIGKILL); return Verdict::Run;
    case Kind::KillAfter: return Verdict::KillAfter;
    case Kind::KillHalfWritten: return Verdict::HalfThenKill;
    default: return Verdict::Run;
    }
}

template <class Call>
auto guarded(const char* name, Call call) {
    const Verdict v = judge(name);
    if (v == Verdict::Fail) {
        errno = armed.error;
        // The real call is never made, so a failed write or rename changes nothing.
        return decltype(call())(-1);
    }
    auto result = call();
    // A call other than a write has no half, so under KillHalfWritten it runs whole before the
    // kill.
    if (v == Verdict::KillAfter || v == Verdict::HalfThenKill) ::raise(SIGKILL);
    return result;
}

// A write cut to half its bytes when the fault says so (the process is then killed).
std::size_t bytesFor(std::size_t n) {
    using Kind = SyscallFault::Kind;
    // This runs before judge counts the call, hence seen + 1: with step 3 and seen at 2, a write
    // of 10 bytes passes 5. A single byte goes whole.
    const bool halving = armed.kind == Kind::KillHalfWritten && seen + 1 == armed.step && n > 1;
    return halving ? n / 2 : n;
}
}  // namespace

ArmedFault::ArmedFault(SyscallFault fault) {
    seen = 0;
    armed = fault;
}
// The count stays readable until the next fault is armed.
ArmedFault::~ArmedFault() { armed = {}; }
int ArmedFault::counted() { return seen; }

}  // namespace zv::test

using zv::test::bytesFor;
using zv::test::guarded;
using zv::test::real;

extern "C" {
ssize_t write(int fd, const void* buf, size_t n) {
    static auto f = real<ssize_t (*)(int, const void*, size_t)>("write");
    const size_t part = bytesFor(n);
    return guarded("write", [&] { return f(fd, buf, part); });
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static auto f = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const size_t part = bytesFor(n);
    return guarded("pwrite", [&] { return f(fd, buf, part, at); });
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
    static auto f = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    const size_t part = bytesFor(n);
    // Counted as "pwrite", so a fault limited to that name catches both variants.
    return guarded("pwrite", [&] { return f(fd, buf, part, at); });
}
int fsync(int fd) {
    static auto f = real<int (*)(int)>("fsync");
    return guarded("fsync", [&] { return f(fd); });
}
int ftruncate(int fd, off_t size) noexcept {
    static auto f = real<int (*)(int, off_t)>("ftruncate");
    return guarded("ftruncate", [&] { return f(fd, size); });
}
int rename(const char* from, const char* to) noexcept {
    static auto f = real<int (*)(const char*, const char*)>("rename");
    return guarded("rename", [&] { return f(from, to); });
}
int fchmod(int fd, mode_t mode) noexcept {
    static auto f = real<int (*)(int, mode_t)>("fchmod");
    return guarded("fchmod", [&] { return f(fd, mode); });
}
int fchown(int fd, uid_t owner, gid_t group) noexcept {
    static auto f = real<int (*)(int, uid_t, gid_t)>("fchown");
    return guarded("fchown", [&] { return f(fd, owner, group); });
}
}
