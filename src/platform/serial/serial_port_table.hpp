#pragma once
// The table of serial ports: which device COM1 to COM4 stand for, and whether a
// device may carry modem commands at all (it must exist, be a terminal device, and
// not be the machine's system console).
#include <string>

#include "base/env_lookup.hpp"

namespace zv {

// The port named by a device name "COMn:" (also without the colon, any case); 0 when
// the name is no COM port of the table.
int comPortOfDeviceName(const std::string& name);

// The device COMn stands for: ZADOVAZI_COMn when it is set and not empty, otherwise
// /dev/ttyS0 to /dev/ttyS3.
std::string comDevicePath(int port, const EnvLookup& getenv);

// True when the path is the system console: /dev/console, /dev/tty, a virtual
// console (/dev/tty0 to /dev/tty63), or a device listed in
// <sysRoot>/class/tty/console/active. Symbolic links and other names of the same
// device node count as the same device. Touches no device.
bool isSystemConsole(const std::string& path, const std::string& sysRoot);

// False when the device's driver does not carry the modem's DSR line: cdc-acm
// (USB modems) reports DSR only once the device sends a notification, and some
// never do. The driver is the one <sysRoot>/class/tty/<name>/device/driver links
// to, for the device the path resolves to. True when that cannot be told.
bool driverCarriesDsr(const std::string& path, const std::string& sysRoot);

// What a look at a device found.
enum class PortProbe {
    Usable,       // a terminal device that is not the console
    Missing,      // no such device, or no hardware behind the node
    NotTerminal,  // exists, but is no terminal device
    Console,      // the system console
    NoAccess,     // a terminal device the program may not open (permissions)
    Busy,         // a terminal device another program holds exclusively
};

// Looks at the device: stat, the console rule, then a short non-blocking open to
// see that it is a terminal. A device that cannot be opened for want of permission
// or because another program holds it still counts as a terminal device when the
// kernel's device list (<sysRoot>/dev/char) files it among the ttys.
PortProbe probePort(const std::string& path, const std::string& sysRoot);

}  // namespace zv
