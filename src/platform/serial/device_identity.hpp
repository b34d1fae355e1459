#pragma once
// Which device stands at a port's name: after the modem vanished, the name may be
// given to another terminal (a pty number reused by a new login, a ttyUSB number
// taken by another adapter) that must not receive our modem commands.
//
// How this works: a USB adapter is known by the USB device its tty hangs from in
// sysfs (<sysRoot>/class/tty/<name>/device, resolved, then up to the folder that
// holds idVendor): its vendor and product, its serial number, and where it is
// plugged in (devpath). A device that is no USB adapter (a pty, a built-in port)
// has no identity there. A terminal is some session's controlling terminal when a
// process in <procRoot> names its device number as its tty (the 7th field of
// /proc/<pid>/stat).
#include <string>

namespace zv {

struct DeviceIdentity {
    std::string vendor, product, serial, devpath;  // all empty: no USB adapter
    bool usb() const { return !vendor.empty() || !product.empty(); }
    // The same adapter: vendor and product, then the serial number where both have
    // one, else the place it is plugged in.
    bool sameAdapter(const DeviceIdentity& other) const;
    // "USB 0403:6001 serial A50285BI at 1-1.2", for messages.
    std::string text() const;
};

// The terminal device's name in sysfs for a path: the name of the device node it
// resolves to, below /dev ("ttyUSB0" for /dev/serial/by-id/usb-...); "" when it
// resolves to nothing.
std::string ttyNameOf(const std::string& path);

// The identity of the terminal device of that name, as <sysRoot> tells it.
DeviceIdentity deviceIdentity(const std::string& ttyName, const std::string& sysRoot);

// Some process of <procRoot> has the device at the path as its controlling
// terminal: the pid of one of them, or 0 for none (or no such device).
long controllingSessionOf(const std::string& path, const std::string& procRoot = "/proc");

}  // namespace zv
