#pragma once
// The serial ports as the program sees them: the table of port base addresses,
// the UART status word of a port, and the one modem channel.
// Failures are raised as PlatformError (68 no such device or port held by another
// program, 70 permission denied, 24 DSR/CTS timeout or a blocked write, 57 device
// vanished or I/O error, 69 receive buffer overflow).
#include <cstdint>
#include <string>

namespace zv {

class Serial {
public:
    virtual ~Serial() = default;

    // Non-zero when COMn (1..4) is a port the program can use.
    virtual std::uint16_t comBaseAddress(int port) = 0;
    // Line status in the high byte, modem status in the low byte (bit 6 = ring
    // indicator). A base of 0 gives 7FFFh and touches nothing.
    virtual std::uint16_t readUartStatus(std::uint16_t base) = 0;

    // How many times the port's ring indicator has changed since some moment, as its
    // driver counts them; only the difference between two readings means anything.
    // A counter misses no ring that a sample of the status word can miss. A device
    // that keeps no such count (a pty) stays at 0.
    virtual long ringEvents(std::uint16_t base) {
        (void)base;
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
    virtual void dropLine(double seconds) = 0;
};

// True when bit n of the word is 1; any n of 15 or more tests the top bit.
inline bool testBit(std::uint16_t word, int n) {
    if (n > 15) n = 15;
    if (n < 0) return false;
    return (word >> n) & 1u;
}

}  // namespace zv
