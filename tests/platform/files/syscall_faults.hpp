#pragma once
// Faults put into the system calls by which the files layer changes files, for the
// tests of this program only: the calls that write, flush, truncate, rename and give
// a file its owner and permissions are counted, and the chosen one fails or the
// process is killed there (before it, after it, or with half of its bytes written).
// Nothing changes while no fault is armed.
#include <cerrno>

namespace zv::test {

struct SyscallFault {
    enum class Kind { None, Fail, KillBefore, KillAfter, KillHalfWritten } kind = Kind::None;
    int step = 0;                // the n-th counted call, from 1
    int error = EIO;             // what a failing call sets errno to
    const char* only = nullptr;  // count only this call ("fsync"); all of them when null
};

// Arms the fault while it lives, counting from 0.
class ArmedFault {
public:
    explicit ArmedFault(SyscallFault fault);
    ~ArmedFault();
    ArmedFault(const ArmedFault&) = delete;
    ArmedFault& operator=(const ArmedFault&) = delete;
    // The calls counted so far.
    static int counted();
};

}  // namespace zv::test
