#pragma once
// UUCP lock files, the way the other serial programs on the machine (dial-out
// programs, getty) say that they hold a port: LCK..<name> in the lock directory,
// holding the owner's PID as ten characters and a newline.
#include <string>
#include <utility>
#include <vector>

#include "platform/serial/serial_port_table.hpp"

namespace zv {

// The lock directory: ZADOVAZI_LOCK_DIR when it is set and not empty, otherwise
// /var/lock.
std::string lockDirectory(const EnvLookup& getenv);

// The lock file names in use for a port given by this path: the path's last
// component ("LCK..modem" for /home/me/modem) when the path is a link or another
// name of the device, then the name of the device it resolves to, below /dev/ with
// "/" written as "_" ("LCK..pts_15").
std::vector<std::string> lockNames(const std::string& path);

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
    // program and raises DeviceUnavailable (68) naming it; a stale one (dead PID,
    // content that is no PID) is removed. Then creates the lock files, each written
    // whole under a temporary name and linked to its own. A lock directory that does
    // not exist or may not be written is no error: the port is used without lock files.
    void acquire(const std::string& lockDir, const std::string& path);
    // Removes the lock files this object created. Never fails.
    void release() noexcept;
    const std::vector<std::string>& files() const { return files_; }

private:
    std::vector<std::string> files_;
};

}  // namespace zv
