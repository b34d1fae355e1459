#pragma once
// The serial ports on a POSIX system: COM1 to COM4 stand for terminal devices
// (see serial_port_table.hpp), their modem lines come from the device's TIOCMGET,
// and the modem channel is the device opened in raw mode at 300 bit/s 7E1.
//
// Watching a port: modemLines reads the lines through the modem channel when the
// channel holds that port, and otherwise through a descriptor of its own that
// stays open between readings, so the ring monitor's many samples a second cost
// one ioctl each and do not pulse DTR with every open and close. It holds a shared
// lock on the device: a port another program holds locked is refused (68) at the
// first reading, and a program that locks ports cannot take it while it is watched.
// While watching, the port is also held exclusively (TIOCEXCL) and its UUCP lock
// files are held (see uucp_lock.hpp), so a second copy of the program, or another
// serial program, is refused the port when it starts watching or dialing.
// Every descriptor on a port is raw without echo; the port's own settings are put
// back when it is given up.
// That descriptor is given up when a port is looked at again (portAvailable), when
// the modem channel opens, at every closeChannel (also when no channel is open, so
// the main menu's closing of everything releases it), when the device fails, and
// when the serial layer ends.
//
// A port whose device vanished is used again only when what has come back at its
// name is the device it had: not some session's controlling terminal (a pty
// number a new login took), and, where it was a USB adapter, the same adapter
// (see device_identity.hpp). Otherwise the port counts as still gone (57), the
// reason in the error.
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <termios.h>

#include "platform/serial/device_identity.hpp"
#include "platform/serial/serial.hpp"
#include "platform/serial/serial_port_table.hpp"
#include "platform/serial/uucp_lock.hpp"

namespace zv {

// How the layer pauses while it waits for the modem (DSR and CTS after the open,
// room for a write, the DTR pulse of a hang-up, the output's drain): a plain sleep,
// or the caller's own wait, which keeps its other duties (a watchdog) meanwhile.
// Each pause is short but for the hang-up's pulse.
using SerialPause = std::function<void(double seconds)>;

// How long the modem channel waits for the modem (seconds).
struct SerialTimeouts {
    double open = 10;  // DSR and CTS after the open
    double write = 1;  // CTS and DSR, and room in the device, for one write
};

// The modem lines among the TIOCM_* bits TIOCMGET reports (our own DTR and RTS are
// none of them).
ModemLines modemLinesOf(int tiocmBits);

// A failure of the modem channel that gives the channel up, so that running the
// operation again opens the device anew: the device vanished or an I/O error (57),
// or the modem stopped answering (24).
bool releasesChannel(int errorCode);

class PosixSerial final : public Serial {
public:
    // Characters the receive buffer holds before it overflows (error 69).
    static constexpr std::size_t ReceiveLimit = std::size_t{64} * 1024;

    explicit PosixSerial(EnvLookup getenv = ::getenv, std::string sysRoot = "/sys", SerialTimeouts timeouts = {},
                         std::string procRoot = "/proc");
    ~PosixSerial() override;
    PosixSerial(const PosixSerial&) = delete;
    PosixSerial& operator=(const PosixSerial&) = delete;
    // Every pause from now on goes through this (none: a plain sleep).
    void pauseWith(SerialPause pause);

    bool portAvailable(int port) override;
    ModemLines modemLines(int port) override;
    // Read like the modem lines: false where TIOCMGET is not known (a pty).
    bool carriesModemLines(int port) override;
    // TIOCGICOUNT's ring count, read like the modem lines; 0 for a driver without it.
    long ringIndicatorChanges(int port) override;

    bool channelOpen() const override { return channel_.fd >= 0; }
    void openChannel(const std::string& device) override;
    void writeLine(const std::string& text) override;
    int received() override;
    char take() override;
    int channelFd() const override { return channel_.fd; }
    std::unique_ptr<LineChangeWatch> watchRingIndicator() override;
    void closeChannel() override;
    void hangUp(double seconds) override;

    // The device COMn stands for.
    std::string devicePath(int port) const { return comDevicePath(port, getenv_); }
    std::string portPath(int port) const override { return devicePath(port); }
    std::string unlockedReason(int port) const override;

private:
    struct Channel {
        int fd = -1;
        int port = 0;
        std::string path;
        bool modemLines = true;  // false for a device without them, such as a pty
        bool dsr = true;         // false when the driver does not carry DSR (cdc-acm)
        std::string device;      // the "COMn:" it was opened on
        termios original{};      // the port's settings before the open
        UucpLock lock;
        std::string rx;  // received, not yet taken: rx[head..]
        std::size_t head = 0;
    };

    int statusDescriptor(int port);
    void markVanished(int port);
    void checkCameBack(int port, const std::string& path);
    void remember(int port, const std::string& path);
    void releaseStatusLine();
    void waitForHandshake(const Channel& ch, double seconds, const char* what);
    void reopenIfLost();
    void writeBytes(const std::string& bytes);
    int takeIn();
    void releaseChannel();
    template <class Op>
    decltype(auto) onChannel(Op&& op);

    EnvLookup getenv_;
    std::string sysRoot_;
    std::string procRoot_;
    SerialTimeouts timeouts_;
    Channel channel_;
    std::string lockDir_;
    std::string lostDevice_;  // the channel a failure gave up, opened again by the next use
    int statusFd_ = -1;
    int statusPort_ = 0;
    termios statusOriginal_{};
    UucpLock statusLock_;
    // Per port (1..4): the device it had when last opened, and whether it vanished since.
    DeviceIdentity known_[5];
    bool vanished_[5] = {};
    SerialPause pause_;
};

}  // namespace zv
