#include "platform/serial/device_identity.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zv {
namespace {

namespace fs = std::filesystem;

// The start of a small file of the kernel's; "" when it cannot be read. A process
// that ends while its /proc entry is read, or a device unplugged while its sysfs
// attribute is, makes the read fail (ESRCH, ENODEV): that is no file, and no
// exception either.
std::string kernelFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buf[1024];
    ssize_t n = 0;
    do {
        n = ::read(fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// The first line of a sysfs attribute, without its line end; "" when missing.
std::string attribute(const fs::path& file) {
    std::string line = kernelFile(file);
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

bool DeviceIdentity::sameAdapter(const DeviceIdentity& other) const {
    if (vendor != other.vendor || product != other.product) return false;
    if (!serial.empty() && !other.serial.empty()) return serial == other.serial;
    return devpath == other.devpath;
}

std::string DeviceIdentity::text() const {
    if (!usb()) return "no USB adapter";
    std::string t = "USB " + vendor + ":" + product;
    if (!serial.empty()) t += " serial " + serial;
    if (!devpath.empty()) t += " at " + devpath;
    return t;
}

std::string ttyNameOf(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return {};
    std::string device = buf;
    if (device.starts_with("/dev/")) device.erase(0, 5);
    return device;
}

DeviceIdentity deviceIdentity(const std::string& ttyName, const std::string& sysRoot) {
    DeviceIdentity id;
    if (ttyName.empty()) return id;
    std::error_code failed;
    const fs::path root = fs::weakly_canonical(sysRoot, failed);
    fs::path at = fs::canonical(fs::path(sysRoot) / "class" / "tty" / ttyName / "device", failed);
    if (failed) return id;
    // Up from the tty's device (a USB interface, or the serial port below it) to the
    // USB device, never above the sysfs root.
    for (; !at.empty() && at != at.root_path() && at != root; at = at.parent_path()) {
        if (!fs::exists(at / "idVendor", failed)) continue;
        id.vendor = attribute(at / "idVendor");
        id.product = attribute(at / "idProduct");
        id.serial = attribute(at / "serial");
        id.devpath = attribute(at / "devpath");
        if (id.devpath.empty()) id.devpath = at.filename().string();
        break;
    }
    return id;
}

long controllingSessionOf(const std::string& path, const std::string& procRoot) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
    std::error_code failed;
    for (fs::directory_iterator it(procRoot, failed), end; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = kernelFile(it->path() / "stat");
        // "pid (name) state ppid pgrp session tty_nr ...": the name may hold anything.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0, group = 0, session = 0;
        unsigned long long tty = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld %llu", &state, &parent, &group, &session, &tty) != 5)
            continue;
        if (tty != 0 && static_cast<dev_t>(tty) == st.st_rdev) return std::stol(name);
    }
    return 0;
}

}  // namespace zv
