/*
 * Turns a COM name into a port number and a device path, and judges whether a device can serve as
 * a serial port. probePort runs its tests in order, stat, the console rule, then an open, and
 * returns at the first that settles the matter. The functions share no state, so each probe looks
 * at the file system afresh. sysRoot goes in front of the class/tty and dev/char lookups, while
 * console names are looked up under the real /dev.
 */
#include "platform/serial/serial_port_table.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace zv {

namespace {

// Device numbers of the console devices: /dev/tty (5,0), /dev/console (5,1) and
// the virtual consoles /dev/tty0 to /dev/tty63 (4,0..63).
bool isConsoleNumber(dev_t rdev) {
    unsigned maj = major(rdev), min = minor(rdev);
    // The limit of 64 matters: on Linux major 4 goes on with the serial ports, so /dev/tty63
    // (4,63) is a console but /dev/ttyS0 (4,64) is not.
    return (maj == 5 && min <= 1) || (maj == 4 && min < 64);
}

std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool charDevice(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The console devices the kernel lists, as paths under /dev ("ttyS0 tty0").
std::string activeConsoles(const std::string& sysRoot) {
    std::ifstream in(sysRoot + "/class/tty/console/active");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The kernel files every terminal device under the "tty" class.
bool kernelListsAsTerminal(dev_t rdev, const std::string& sysRoot) {
    std::string link =
        sysRoot + "/dev/char/" + std::to_string(major(rdev)) + ":" + std::to_string(minor(rdev)) + "/subsystem";
    std::string target = realPath(link);
    auto slash = target.rfind('/');
    return slash != std::string::npos && target.substr(slash + 1) == "tty";
}

}  // namespace

int comPortOfDeviceName(const std::string& name) {
    std::string n;
    for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!n.empty() && n.back() == ':') n.pop_back();
    if (n.size() != 4 || n.compare(0, 3, "COM") != 0) return 0;
    // A character that is no digit falls outside 1 to 4 as well: 'A' gives 65 - 48 = 17, so "COMA"
    // returns 0.
    int port = n[3] - '0';
    return port >= 1 && port <= 4 ? port : 0;
}

std::string comDevicePath(int port, const EnvLookup& getenv) {
    std::string var = "ZADOVAZI_COM" + std::to_string(port);
    const char* mapped = getenv ? getenv(var.c_str()) : nullptr;
    if (mapped && *mapped) return mapped;
    return "/dev/ttyS" + std::to_string(port - 1);
}

bool driverCarriesDsr(const std::string& path, const std::string& sysRoot) {
    const std::string device = realPath(path);
    const std::string name = device.substr(device.find_last_of('/') + 1);
    if (name.empty()) return true;
    char buf[4096];
    const std::string link = sysRoot + "/class/tty/" + name + "/device/driver";
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return true;
    const std::string driver(buf, static_cast<std::size_t>(n));
    return driver.substr(driver.find_last_of('/') + 1) != "cdc_acm";
}

bool isSystemConsole(const std::string& path, const std::string& sysRoot) {
    struct stat st {};
    bool isChar = charDevice(path, st);
    if (isChar && isConsoleNumber(st.st_rdev)) return true;
    std::string real = realPath(path);
    if (real == "/dev/console" || real == "/dev/tty") return true;

    std::istringstream names(activeConsoles(sysRoot));
    std::string name;
    while (names >> name) {
        std::string candidate = "/dev/" + name;
        if (!real.empty() && realPath(candidate) == real) return true;
        struct stat cst {};
        // Catches a second node with the same device number, which comparing paths cannot see.
        if (isChar && charDevice(candidate, cst) && cst.st_rdev == st.st_rdev) return true;
    }
    return false;
}

PortProbe probePort(const std::string& path, const std::string& sysRoot) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return PortProbe::Missing;
    if (!S_ISCHR(st.st_mode)) return PortProbe::NotTerminal;
    if (isSystemConsole(path, sysRoot)) return PortProbe::Console;

    // O_NONBLOCK keeps the open from waiting for a carrier on a serial line, and O_NOCTTY keeps
    // the port from becoming the controlling terminal. The console has been ruled out by now, so
    // it is not opened here.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Kept before the kernel lookup, whose realpath may overwrite errno.
        int e = errno;
        bool terminal = kernelListsAsTerminal(st.st_rdev, sysRoot);
        if ((e == EACCES || e == EPERM) && terminal) return PortProbe::NoAccess;
        if (e == EBUSY && terminal) return PortProbe::Busy;
        return PortProbe::Missing;  // ENXIO, ENODEV, EIO: a node with no hardware behind it
    }
    bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal ? PortProbe::Usable : PortProbe::NotTerminal;
}

}  // namespace zv
