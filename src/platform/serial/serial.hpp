#pragma once
// The serial ports as the program sees them: whether a COM port can be used, its
// modem lines and the driver's count of ring-indicator changes, a watch that wakes
// a waiting loop when the ring indicator moves, and the one modem channel with its
// hang-up. The PC's port table and UART status word are a facade over this (see
// pc_serial_ports.hpp).
// Failures are raised as PlatformError (68 no such device or port held by another
// program, 70 permission denied, 24 DSR/CTS timeout or a blocked write, 57 device
// vanished or I/O error, 69 receive buffer overflow).
#include <memory>
#include <string>

namespace zv {

// The status lines a modem drives, as the port reads them.
struct ModemLines {
    bool clearToSend = false;    // CTS
    bool dataSetReady = false;   // DSR
    bool ringIndicator = false;  // RI: on while the ringing signal is on the line
    bool carrierDetect = false;  // DCD
    bool operator==(const ModemLines&) const = default;
};

// What a device without modem lines (a pseudo-terminal) shows: CTS and DSR
// present, no ring, no carrier.
inline constexpr ModemLines NoModemLines{.clearToSend = true, .dataSetReady = true};

// Wakes a waiting loop when a line it watches changes.
class LineChangeWatch {
public:
    virtual ~LineChangeWatch() = default;
    // Readable (POLLIN) once the line has changed, until acknowledge().
    virtual int wakeFd() const = 0;
    // Takes the notice of the changes seen so far; true when there was one.
    virtual bool acknowledge() = 0;
};

class Serial {
public:
    virtual ~Serial() = default;

    // True when COMn (1..4) is a port the program can use.
    virtual bool portAvailable(int port) = 0;
    // The modem lines of COMn (1..4) as they stand.
    virtual ModemLines modemLines(int port) = 0;
    // Whether COMn's device has modem lines at all. A pseudo-terminal (a network
    // modem, the simulator) has none: its readings are NoModemLines, whatever the
    // modem does.
    virtual bool carriesModemLines(int port) {
        (void)port;
        return true;
    }
    // How many times COMn's ring indicator has changed since some moment, as its
    // driver counts them; only the difference between two readings means anything.
    // A counter misses no ring that a sample of the lines can miss. A device that
    // keeps no such count (a pty) stays at 0.
    virtual long ringIndicatorChanges(int port) {
        (void)port;
        return 0;
    }

    // The modem channel, opened on a device name "COMn:".
    virtual bool channelOpen() const = 0;
    virtual void openChannel(const std::string& device) = 0;
    // Writes the text followed by one carriage return.
    virtual void writeLine(const std::string& text) = 0;
    // Characters waiting in the receive buffer (takes in what has arrived).
    virtual int received() = 0;
    // Takes the next received character; only when received() > 0.
    virtual char take() = 0;
    // The open channel's descriptor, readable when the modem has sent something, for a
    // wait to wake on (Keyboard::addWakeSource); -1 when closed or when there is none.
    virtual int channelFd() const { return -1; }
    // A watch on the open channel's ring indicator, which must stay open while the
    // watch lives; none while the channel is closed or its device has no modem lines
    // (a pty has no ring indicator to watch).
    virtual std::unique_ptr<LineChangeWatch> watchRingIndicator() { return nullptr; }
    // Drains pending output, drops DTR and RTS, releases the port. No-op when closed.
    virtual void closeChannel() = 0;
    // The device file COMn stands for, for reports ("" where the layer has none).
    virtual std::string portPath(int port) const {
        (void)port;
        return {};
    }
    // While the port is held (its modem lines watched, or the channel open) without
    // any UUCP lock file, because none could be written: why, naming the lock
    // folder. Empty while lock files are held, and for a layer that keeps none.
    virtual std::string unlockedReason(int port) const {
        (void)port;
        return {};
    }
    // Frees the phone line and keeps the channel: DTR low for the given seconds, then
    // raised again, which makes a modem hang up. A device without modem lines (a pty)
    // has its speed set to 0 for that time instead, the terminal's own way to hang up.
    virtual void hangUp(double seconds) = 0;
};

}  // namespace zv
