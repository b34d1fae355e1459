#include "platform/serial/posix_serial.hpp"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "base/error_trap.hpp"
#include "platform/serial/line_watch.hpp"

namespace zv {

namespace {

using Steady = std::chrono::steady_clock;

// The pause with DTR low before a port is given up. DTR stays low after the close,
// until the next open raises it; the pause only keeps a quick reopen (of a lost
// channel, or by the next run) from raising it before the modem has seen it fall.
// Hanging up within a session, where DTR is raised again at once, is the caller's
// longer pulse (hangUp).
constexpr double ReleaseDtrLowSeconds = 0.1;
constexpr double CharactersPerSecond = 30;  // 300 bit/s, 10 bits a character in 7E1

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
constexpr double PollStep = 0.02;

double secondsFrom(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

bool lacksModemLines(int e) { return e == ENOTTY || e == EINVAL; }

// Reads the modem lines; returns 0, or the errno of the failure.
int readLines(int fd, int& bits) {
    for (;;) {
        if (::ioctl(fd, TIOCMGET, &bits) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

int openErrorCode(int e) {
    switch (e) {
    case EACCES:
    case EPERM:
    case EROFS: return err::PermissionDenied;
    case EMFILE:
    case ENFILE: return err::TooManyFiles;
    default: return err::DeviceUnavailable;  // ENOENT, ENXIO, ENODEV, EIO, EBUSY ...
    }
}

std::string describe(const std::string& path, int e) { return path + ": " + std::strerror(e); }

[[noreturn]] void vanished(const std::string& path, int e) { raise(err::DeviceIoError, describe(path, e)); }

// Lets the output the device still holds go out, but never waits on a device that
// has stopped sending; what is left then is thrown away.
void drainOutput(int fd, const SerialPause& nap) {
    int pending = 0;
    if (::ioctl(fd, TIOCOUTQ, &pending) != 0) return;  // gone or not a serial device
    const double bound = std::min(10.0, 1.0 + pending / CharactersPerSecond);
    const auto start = Steady::now();
    while (secondsFrom(start) < bound) {
        if (::ioctl(fd, TIOCOUTQ, &pending) != 0) return;
        if (pending <= 0) {
            unsigned lsr = 0;
            if (::ioctl(fd, TIOCSERGETLSR, &lsr) != 0 || (lsr & TIOCSER_TEMT)) return;
        }
        nap(0.01);
    }
    ::tcflush(fd, TCOFLUSH);
}

// Opens the serial device at the path and takes its flock (LOCK_EX),
// refusing what is not a terminal and a port another program holds. A status line
// that is gone as it is opened is the vanished device (57), as it is later on.
int openSerialDevice(const std::string& path, int access, int lockOperation, bool goneIsVanished) {
    int fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        if (goneIsVanished && (e == ENOENT || e == ENXIO || e == ENODEV || e == EIO)) vanished(path, e);
        raise(openErrorCode(e), describe(path, e));
    }
    if (::isatty(fd) != 1) {
        ::close(fd);
        raise(err::DeviceUnavailable, path + ": not a serial device");
    }
    if (::flock(fd, lockOperation | LOCK_NB) != 0) {
        ::close(fd);
        raise(err::DeviceUnavailable, path + ": in use by another program");
    }
    return fd;
}

// Gives the device up: output drained, DTR and RTS dropped, the port's own settings
// put back, exclusive use and lock released. Never fails; a vanished device is
// simply closed.
void releasePort(int fd, bool withModemLines, const termios& original, const SerialPause& nap) {
    drainOutput(fd, nap);
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (withModemLines && ::ioctl(fd, TIOCMBIC, &lines) == 0) nap(ReleaseDtrLowSeconds);
    ::tcsetattr(fd, TCSANOW, &original);
    ::ioctl(fd, TIOCNXCL);  // the exclusive flag outlives our descriptor when others hold the device
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

// Raw, without echo, at the speed the port has: the watcher's descriptor reads
// only the modem lines, but whatever the modem sends meanwhile must not be echoed
// back to it.
void setQuiet(int fd, const std::string& path) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) vanished(path, errno);
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) vanished(path, errno);
}

// 300 bit/s, 7 data bits, even parity, 1 stop bit, raw, no translation, carrier
// detect ignored, no flow control by the driver (the layer watches CTS and DSR).
void setLine(int fd, const std::string& path) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) vanished(path, errno);
    ::cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CS7 | PARENB | CREAD | CLOCAL;
    // One character wakes a read; with O_NONBLOCK an empty buffer gives EAGAIN and
    // only a hung-up device reads as end of file.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B300);
    ::cfsetospeed(&t, B300);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        // A pseudo-terminal (and the odd USB adapter) has no 7-bit characters or
        // parity: it keeps 8 bits, and the C library reports that as EINVAL although
        // everything else was applied. A Hayes modem takes its character format from
        // the AT it receives, so the line is used as it is.
        int e = errno;
        termios got{};
        bool restApplied = e == EINVAL && ::tcgetattr(fd, &got) == 0 && (got.c_cflag & CLOCAL) &&
                           !(got.c_lflag & (ICANON | ECHO | ISIG)) && ::cfgetospeed(&got) == B300;
        if (!restApplied) vanished(path, e);
    }
    ::tcflush(fd, TCIOFLUSH);  // nothing stale from before the open
}

}  // namespace

ModemLines modemLinesOf(int tiocmBits) {
    return {.clearToSend = (tiocmBits & TIOCM_CTS) != 0,
            .dataSetReady = (tiocmBits & TIOCM_DSR) != 0,
            .ringIndicator = (tiocmBits & TIOCM_RNG) != 0,
            .carrierDetect = (tiocmBits & TIOCM_CAR) != 0};
}

bool releasesChannel(int errorCode) { return errorCode == err::DeviceIoError || errorCode == err::DeviceTimeout; }

PosixSerial::PosixSerial(EnvLookup getenv, std::string sysRoot, SerialTimeouts timeouts, std::string procRoot)
    : getenv_(std::move(getenv)),
      sysRoot_(std::move(sysRoot)),
      procRoot_(std::move(procRoot)),
      timeouts_(timeouts),
      lockDir_(lockDirectory(getenv_)),
      pause_(sleepFor) {}

void PosixSerial::pauseWith(SerialPause pause) { pause_ = pause ? std::move(pause) : SerialPause(sleepFor); }

void PosixSerial::markVanished(int port) {
    if (port >= 1 && port <= 4) vanished_[port] = true;
}

// Before a vanished port's device is touched again: it must be the one it was.
void PosixSerial::checkCameBack(int port, const std::string& path) {
    if (port < 1 || port > 4 || !vanished_[port]) return;
    if (const long holder = controllingSessionOf(path, procRoot_))
        raise(err::DeviceIoError, path +
                                      ": still gone: the name now stands for the controlling terminal of "
                                      "another session (process " +
                                      std::to_string(holder) + "), not the modem");
    const DeviceIdentity now = deviceIdentity(ttyNameOf(path), sysRoot_);
    if (known_[port].usb() && !known_[port].sameAdapter(now))
        raise(err::DeviceIoError, path + ": still gone: the name now stands for another device (" + now.text() +
                                      "), not the modem's adapter (" + known_[port].text() + ")");
}

void PosixSerial::remember(int port, const std::string& path) {
    if (port < 1 || port > 4) return;
    known_[port] = deviceIdentity(ttyNameOf(path), sysRoot_);
    vanished_[port] = false;
}

// Runs an operation on the open channel. A failure that means the modem is gone
// gives the channel up (descriptor closed, locks dropped) before it is reported, so
// that YES in the error trap opens the device again by its name instead of retrying
// on a dead descriptor.
template <class Op>
decltype(auto) PosixSerial::onChannel(Op&& op) {
    try {
        return op();
    } catch (const PlatformError& failure) {
        if (releasesChannel(failure.code()) && channelOpen()) {
            if (failure.code() == err::DeviceIoError) markVanished(channel_.port);
            lostDevice_ = channel_.device;
            releaseChannel();
        }
        throw;
    }
}

// The channel a failure gave up is opened again on its device; a failure of that
// open leaves it lost, so the next YES tries again.
void PosixSerial::reopenIfLost() {
    if (channelOpen() || lostDevice_.empty()) return;
    const std::string device = lostDevice_;
    // A device that is still gone is still the vanished device (57), not one that
    // never was there.
    const std::string path = devicePath(comPortOfDeviceName(device));
    if (::access(path.c_str(), F_OK) != 0) {
        markVanished(comPortOfDeviceName(device));
        vanished(path, errno);
    }
    try {
        openChannel(device);
    } catch (...) {
        lostDevice_ = device;
        throw;
    }
}

void PosixSerial::releaseChannel() {
    Channel ch = std::exchange(channel_, Channel{});
    releasePort(ch.fd, ch.modemLines, ch.original, pause_);
    ch.lock.release();
}

PosixSerial::~PosixSerial() { closeChannel(); }

bool PosixSerial::portAvailable(int port) {
    if (port < 1 || port > 4) return false;
    if (channelOpen() && channel_.port == port) return true;  // our own modem channel holds it
    // Our own watching holds it, while its device is there: the claim is kept, so
    // that no other program takes the port between this look and the next read.
    struct stat st {};
    if (statusFd_ >= 0 && statusPort_ == port && ::stat(devicePath(port).c_str(), &st) == 0) return true;
    releaseStatusLine();
    switch (probePort(devicePath(port), sysRoot_)) {
    case PortProbe::Usable:
    case PortProbe::NoAccess:  // use reports error 70, telling the user why
    case PortProbe::Busy:      // use reports error 68
        return true;
    default: return false;
    }
}

void PosixSerial::releaseStatusLine() {
    if (statusFd_ >= 0) {
        ::tcsetattr(statusFd_, TCSANOW, &statusOriginal_);
        ::ioctl(statusFd_, TIOCNXCL);
        ::close(statusFd_);
    }
    statusLock_.release();
    statusFd_ = -1;
    statusPort_ = 0;
}

int PosixSerial::statusDescriptor(int port) {
    if (channelOpen() && channel_.port == port) return channel_.fd;
    if (statusFd_ >= 0 && statusPort_ == port) return statusFd_;
    releaseStatusLine();
    const std::string path = devicePath(port);
    if (isSystemConsole(path, sysRoot_)) raise(err::DeviceUnavailable, path + ": the system console");
    checkCameBack(port, path);
    UucpLock lock;
    lock.acquire(lockDir_, path);
    // An exclusive lock, as the modem channel takes: a program that holds the port
    // is reported when watching begins, not first at the pager call, none can take
    // the port while we watch it, and of two copies of the program started together
    // only one gets it (the lock files' check and creation are no single step).
    int fd = -1;
    try {
        fd = openSerialDevice(path, O_RDONLY, LOCK_EX, /*goneIsVanished=*/true);
    } catch (const PlatformError& failure) {
        if (failure.code() == err::DeviceIoError) markVanished(port);
        throw;
    }
    termios original{};
    if (::tcgetattr(fd, &original) != 0) {
        const int e = errno;
        ::close(fd);
        vanished(path, e);
    }
    try {
        setQuiet(fd, path);
    } catch (...) {
        ::tcsetattr(fd, TCSANOW, &original);
        ::close(fd);
        throw;
    }
    // Held exclusively while watched: a program that knows no lock files cannot
    // open the port either.
    ::ioctl(fd, TIOCEXCL);
    statusFd_ = fd;
    statusPort_ = port;
    statusOriginal_ = original;
    statusLock_ = std::move(lock);
    remember(port, path);
    return fd;
}

std::string PosixSerial::unlockedReason(int port) const {
    const UucpLock* held = channelOpen() && channel_.port == port  ? &channel_.lock
                           : statusFd_ >= 0 && statusPort_ == port ? &statusLock_
                                                                   : nullptr;
    if (!held || !held->files().empty()) return {};
    // The lock folder says why it took no file: missing, read-only, not ours to write.
    if (::faccessat(AT_FDCWD, lockDir_.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return lockDir_ + ": " + std::strerror(errno);
    return lockDir_ + ": no lock file could be written there";
}

ModemLines PosixSerial::modemLines(int port) {
    if (port < 1 || port > 4) raise(err::DeviceUnavailable, "COM" + std::to_string(port) + ": no such port");
    const int fd = statusDescriptor(port);
    int bits = 0;
    int e = readLines(fd, bits);
    if (e == 0) return modemLinesOf(bits);
    if (lacksModemLines(e)) return NoModemLines;
    if (fd == channel_.fd) onChannel([&] { vanished(channel_.path, e); });
    releaseStatusLine();
    markVanished(port);
    vanished(devicePath(port), e);
}

bool PosixSerial::carriesModemLines(int port) {
    if (port < 1 || port > 4) return false;
    int bits = 0;
    return !lacksModemLines(readLines(statusDescriptor(port), bits));
}

long PosixSerial::ringIndicatorChanges(int port) {
    if (port < 1 || port > 4) return 0;
    const int fd = statusDescriptor(port);
    serial_icounter_struct counts{};
    for (;;) {
        if (::ioctl(fd, TIOCGICOUNT, &counts) == 0) return counts.rng;
        if (errno != EINTR) return 0;  // no counter here: the status word is all there is
    }
}

void PosixSerial::openChannel(const std::string& device) {
    const int port = comPortOfDeviceName(device);
    // The lock files of the port we watch pass to the channel, so that the port is
    // claimed all through the change and no other program can take it meanwhile.
    UucpLock lock;
    const bool watched = port != 0 && statusFd_ >= 0 && statusPort_ == port && !channelOpen();
    if (watched) lock = std::move(statusLock_);
    closeChannel();  // also gives up the status line: the channel reads the status from now on
    lostDevice_.clear();
    if (port == 0) raise(err::DeviceUnavailable, device + ": no such device");

    const std::string path = devicePath(port);
    if (isSystemConsole(path, sysRoot_)) raise(err::DeviceUnavailable, path + ": the system console, never a modem");
    checkCameBack(port, path);

    if (!watched) lock.acquire(lockDir_, path);
    int fd = openSerialDevice(path, O_RDWR, LOCK_EX, /*goneIsVanished=*/false);
    ::ioctl(fd, TIOCEXCL);

    Channel ch;
    ch.fd = fd;
    ch.port = port;
    ch.path = path;
    ch.device = device;
    ch.dsr = driverCarriesDsr(path, sysRoot_);
    ch.lock = std::move(lock);
    try {
        if (::tcgetattr(fd, &ch.original) != 0) vanished(path, errno);
        setLine(fd, path);
        int lines = TIOCM_DTR | TIOCM_RTS;
        if (::ioctl(fd, TIOCMBIS, &lines) != 0) {
            if (!lacksModemLines(errno)) vanished(path, errno);
            ch.modemLines = false;
        }
        waitForHandshake(ch, timeouts_.open, "no DSR or CTS from the modem");
    } catch (...) {
        releasePort(fd, ch.modemLines, ch.original, pause_);
        throw;
    }
    channel_ = std::move(ch);
    remember(port, path);
}

// Waits for the modem's DSR and CTS; a device without modem lines has them.
void PosixSerial::waitForHandshake(const Channel& ch, double seconds, const char* what) {
    if (!ch.modemLines) return;
    const auto start = Steady::now();
    for (;;) {
        int bits = 0;
        int e = readLines(ch.fd, bits);
        if (e != 0) {
            if (lacksModemLines(e)) return;
            vanished(ch.path, e);
        }
        if ((bits & TIOCM_DSR || !ch.dsr) && (bits & TIOCM_CTS)) return;
        if (secondsFrom(start) >= seconds) raise(err::DeviceTimeout, ch.path + ": " + what);
        pause_(PollStep);
    }
}

void PosixSerial::writeLine(const std::string& text) {
    reopenIfLost();
    if (!channelOpen()) raise(err::BadFileNumber, "the modem channel is not open");
    onChannel([&] { writeBytes(text + "\r"); });
}

void PosixSerial::writeBytes(const std::string& bytes) {
    const auto start = Steady::now();
    waitForHandshake(channel_, timeouts_.write, "no CTS or DSR for the write");
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(channel_.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) vanished(channel_.path, errno);
        // The device takes no more for now: wait for room, at most a second in all.
        double left = timeouts_.write - secondsFrom(start);
        if (left <= 0) raise(err::DeviceTimeout, channel_.path + ": write blocked");
        pollfd p{channel_.fd, POLLOUT, 0};
        int r = ::poll(&p, 1, 0);
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) vanished(channel_.path, EIO);
        if (r == 0) pause_(std::min(left, PollStep));
    }
}

int PosixSerial::received() {
    reopenIfLost();
    if (!channelOpen()) raise(err::BadFileNumber, "the modem channel is not open");
    return onChannel([&] { return takeIn(); });
}

int PosixSerial::takeIn() {
    Channel& ch = channel_;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(ch.fd, buf, sizeof buf);
        if (n > 0) {
            if (ch.rx.size() - ch.head + static_cast<std::size_t>(n) > ReceiveLimit) {
                // The characters are lost, as on an overrun UART; the buffer starts afresh.
                ch.rx.clear();
                ch.head = 0;
                raise(err::BufferOverflow, ch.path + ": receive buffer overflow");
            }
            if (ch.head > 0 && ch.head >= ch.rx.size() / 2) {
                ch.rx.erase(0, ch.head);
                ch.head = 0;
            }
            ch.rx.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) vanished(ch.path, EIO);  // hung up
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        vanished(ch.path, errno);
    }
    return static_cast<int>(ch.rx.size() - ch.head);
}

char PosixSerial::take() {
    if (!channelOpen()) raise(err::BadFileNumber, "the modem channel is not open");
    if (channel_.head >= channel_.rx.size()) raise(err::InputPastEnd, channel_.path + ": nothing received");
    return channel_.rx[channel_.head++];
}

void PosixSerial::closeChannel() {
    releaseStatusLine();  // closing everything also lets go of the status line
    lostDevice_.clear();
    if (channelOpen()) releaseChannel();
}

std::unique_ptr<LineChangeWatch> PosixSerial::watchRingIndicator() {
    // Only lines that can be read can be watched: a pty has none, and a watch would
    // sample it for nothing.
    int bits = 0;
    if (!channelOpen() || readLines(channel_.fd, bits) != 0) return nullptr;
    return std::make_unique<LineWatch>(channel_.fd, TIOCM_RNG);
}

void PosixSerial::hangUp(double seconds) {
    reopenIfLost();
    if (!channelOpen()) raise(err::BadFileNumber, "the modem channel is not open");
    onChannel([&] {
        const int fd = channel_.fd;
        drainOutput(fd, pause_);
        if (channel_.modemLines) {
            int dtr = TIOCM_DTR;
            if (::ioctl(fd, TIOCMBIC, &dtr) != 0) vanished(channel_.path, errno);
            pause_(seconds);
            if (::ioctl(fd, TIOCMBIS, &dtr) != 0) vanished(channel_.path, errno);
            return;
        }
        termios line{};
        if (::tcgetattr(fd, &line) != 0) vanished(channel_.path, errno);
        termios hungUp = line;
        ::cfsetospeed(&hungUp, B0);
        if (::tcsetattr(fd, TCSANOW, &hungUp) != 0) vanished(channel_.path, errno);
        pause_(seconds);
        if (::tcsetattr(fd, TCSANOW, &line) != 0) vanished(channel_.path, errno);
    });
}

}  // namespace zv
