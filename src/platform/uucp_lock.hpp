#pragma once
// UUCP lock files, the way the other serial programs on the machine (dial-out
// programs, getty) say that they hold a port: LCK..<name> in the lock directory,
// holding the owner's PID as ten characters and a newline.
//
// The lock directory is usually writable by every user (/run/lock, mode 1777), so
// whatever stands at a lock file's name may have been put there by anyone: only a
// regular file is ever opened there, never through a link, and never with a wait
// (a FIFO would block the open); a name held by anything else (a link, a
// directory, a FIFO, a file we may not read or remove) counts as a port in use.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/serial_port_table.hpp"

namespace zv {

// The lock directory: ZADOVAZI_LOCK_DIR when it is set and not empty, otherwise
// /var/lock.
std::string lockDirectory(const EnvLookup& getenv);

// The lock file names in use for a port given by this path: the path's last
// component ("LCK..modem" for /home/me/modem) when the path is a link or another
// name of the device, then the name of the device it resolves to, below /dev/ with
// "/" written as "_" ("LCK..pts_15").
std::vector<std::string> lockNames(const std::string& path);

// The PID a lock file's bytes name: the ASCII form (digits after optional blanks,
// then the end or a blank, a newline or other fields) or the 4-byte binary form of
// older programs (a native-endian int). 0 when they name none, and for a PID
// outside 1..pidMax, which no process can have: such a lock is stale.
long lockFilePid(std::string_view bytes, long pidMax);

// The largest PID of this system, as the file says (/proc/sys/kernel/pid_max), or
// the largest Linux allows when it cannot be read or holds no such number.
long systemPidMax(const char* file = "/proc/sys/kernel/pid_max");

// The lock files of one port, held while the port is used.
class UucpLock {
public:
    UucpLock() = default;
    ~UucpLock() { release(); }
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;
    UucpLock(UucpLock&& other) noexcept : files_(std::move(other.files_)) { other.files_.clear(); }
    UucpLock& operator=(UucpLock&& other) noexcept {
        if (this != &other) {
            release();
            files_ = std::move(other.files_);
            other.files_.clear();
        }
        return *this;
    }

    // Looks for the port's lock files: one whose PID is alive belongs to another
    // program, and anything but a regular file at a lock file's name stands for
    // one; either raises DeviceUnavailable (68) naming it. A stale one (dead PID, a
    // PID no process can have, content that is no PID) is removed. Then creates the
    // lock files, each written whole under a temporary name and linked to its own.
    // A lock directory that does not exist or may not be written is no error: the
    // port is used without lock files.
    void acquire(const std::string& lockDir, const std::string& path);
    // Removes the lock files this object created. Never fails.
    void release() noexcept;
    const std::vector<std::string>& files() const { return files_; }

private:
    std::vector<std::string> files_;
};

}  // namespace zv
