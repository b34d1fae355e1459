// The serial layer on pseudo-terminals: the port table, the UART status and the
// modem channel. No test here opens a real serial device; COM ports are mapped to
// ptys, to files or to paths that do not exist, and the system console list comes
// from a fake /sys.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/error_trap.hpp"
#include "fakes/code_of.hpp"
#include "fakes/file_size_limit.hpp"
#include "fakes/pseudo_terminal.hpp"
#include "fakes/test_program.hpp"
#include "platform/serial/pc_serial_ports.hpp"
#include "platform/serial/posix_serial.hpp"
#include "platform/serial/serial_port_table.hpp"
#include "platform/serial/uucp_lock.hpp"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// The test plays the modem on the master side, holding the terminal side itself.
using Pty = PseudoTerminal;

std::string ptsLockName(const std::string& path) {
    std::string name = path.substr(5);
    for (char& c : name)
        if (c == '/') c = '_';
    return "LCK.." + name;
}

// The environment COM ports are mapped through, and a fake /sys.
class SerialTest : public ::testing::Test {
protected:
    WorkFolder folder;
    std::map<std::string, std::string> env;
    std::string sysRoot = (folder.path() / "sys").string();

    std::string lockDir = (folder.path() / "lock").string();

    void SetUp() override {
        fs::create_directories(sysRoot + "/class/tty/console");
        fs::create_directories(lockDir);
        env["ZADOVAZI_LOCK_DIR"] = lockDir;
    }

    void map(int port, const std::string& device) { env["ZADOVAZI_COM" + std::to_string(port)] = device; }
    // COM1 reaches the modem through a link called "modem" in the folder, as a
    // user's /dev/modem would; gives the lock file named after the device itself.
    std::string mapThroughALink(const Pty& modem) {
        fs::create_symlink(modem.path(), folder.path() / "modem");
        map(1, (folder.path() / "modem").string());
        return "lock/" + ptsLockName(modem.path());
    }
    void activeConsoles(const std::string& names) { folder.write("sys/class/tty/console/active", names + "\n"); }
    EnvLookup lookup() {
        return [this](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        };
    }
    PosixSerial serial() { return PosixSerial(lookup(), sysRoot, SerialTimeouts{0.2, 0.05}); }
};

using test::codeOf;

// Takes in what arrives during up to half a second, until `want` characters wait.
int receivedAtLeast(PosixSerial& s, int want) {
    int n = 0;
    for (int i = 0; i < 50 && (n = s.received()) < want; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return n;
}

// ---- the port table ----

TEST(SerialPortTable, ComPortsMapToTheSerialDevicesUnlessTheEnvironmentNamesAnother) {
    std::map<std::string, std::string> vars{{"ZADOVAZI_COM2", "/dev/ttyUSB0"}, {"ZADOVAZI_COM3", ""}};
    EnvLookup lookup = [&](const char* n) -> const char* {
        auto it = vars.find(n);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(comDevicePath(1, lookup), "/dev/ttyS0");
    EXPECT_EQ(comDevicePath(2, lookup), "/dev/ttyUSB0");
    EXPECT_EQ(comDevicePath(3, lookup), "/dev/ttyS2");  // empty means not set
    EXPECT_EQ(comDevicePath(4, lookup), "/dev/ttyS3");
}

TEST(SerialPortTable, DeviceNames) {
    struct Case {
        const char* name;
        int port;
    };
    for (auto c : {Case{"COM1:", 1}, Case{"com2:", 2}, Case{"COM3", 3}, Case{"COM4:", 4}, Case{"COM5:", 0},
                   Case{"COM0:", 0}, Case{"LPT1:", 0}, Case{"COM1:9600", 0}, Case{"", 0}, Case{"COM:", 0}})
        EXPECT_EQ(comPortOfDeviceName(c.name), c.port) << c.name;
}

TEST_F(SerialTest, OnlyExistingTerminalDevicesHaveABaseAddress) {
    Pty modem;
    folder.write("plain.txt", "not a device");
    map(1, modem.path());
    map(2, "/nonexistent/ttyUSB7");
    map(3, (folder.path() / "plain.txt").string());
    map(4, "/dev/null");  // a character device, but no terminal
    PosixSerial s = serial();
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(1), 0x3F8);
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(2), 0);
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(3), 0);
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(4), 0);
    for (int port : {-1, 0, 5}) EXPECT_EQ(PcSerialPorts(s).comBaseAddress(port), 0) << port;
}

TEST_F(SerialTest, TheSystemConsoleIsNeverAPort) {
    Pty console, other;
    activeConsoles(console.path().substr(5) + " tty0");  // "pts/N tty0", as the kernel lists them
    fs::create_symlink(console.path(), folder.path() / "console-link");
    map(1, console.path());
    map(2, (folder.path() / "console-link").string());
    map(3, other.path());
    map(4, "/dev/console");
    PosixSerial s = serial();
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(1), 0);
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(2), 0) << "another name of the console device";
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(3), 0x3E8);
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(4), 0);
    for (const char* c : {"/dev/console", "/dev/tty", "/dev/tty0"}) EXPECT_TRUE(isSystemConsole(c, sysRoot)) << c;
    EXPECT_FALSE(isSystemConsole(other.path(), sysRoot));

    // Modem commands never go to the console.
    EXPECT_EQ(codeOf([&] { s.openChannel("COM1:"); }), err::DeviceUnavailable);
    EXPECT_FALSE(s.channelOpen());
    EXPECT_EQ(console.read(1, 50), "");
}

TEST_F(SerialTest, APortOurOwnChannelHoldsKeepsItsBaseAddress) {
    Pty modem;
    map(2, modem.path());
    map(1, "/nonexistent/com1");
    map(3, "/nonexistent/com3");
    PosixSerial s = serial();
    s.openChannel("COM2:");
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(2), 0x2F8);
    EXPECT_EQ(PcSerialPorts(s).readUartStatus(0x2F8), 0x6030);
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(1), 0) << "a missing port stays missing beside the channel";
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(3), 0);
    s.closeChannel();
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(2), 0x2F8);
}

// ---- the UART status ----

TEST_F(SerialTest, StatusOfNoPortIs7FFFAndTouchesNothing) {
    map(1, "/nonexistent/com1");
    PosixSerial s = serial();
    EXPECT_EQ(PcSerialPorts(s).readUartStatus(0), 0x7FFF);
    EXPECT_EQ(PcSerialPorts(s).readUartStatus(0x1234), 0x7FFF);
}

TEST_F(SerialTest, ADeviceWithoutModemLinesReadsAsNoRing) {
    Pty modem;
    map(1, modem.path());
    PosixSerial s = serial();
    for (int i = 0; i < 200; ++i) {
        std::uint16_t status = PcSerialPorts(s).readUartStatus(0x3F8);
        ASSERT_EQ(status, 0x6030) << "CTS and DSR present, transmitter idle";
        ASSERT_FALSE(testBit(status, 6));
    }
}

TEST_F(SerialTest, APtysLinesAreNoModemsAndItsRingIndicatorCannotBeWatched) {
    Pty modem;
    map(1, modem.path());
    PosixSerial s = serial();
    EXPECT_EQ(s.modemLines(1), NoModemLines);
    EXPECT_EQ(s.ringIndicatorChanges(1), 0) << "a pty's driver keeps no count";
    EXPECT_EQ(s.watchRingIndicator(), nullptr) << "no channel is open";
    s.openChannel("COM1:");
    EXPECT_EQ(s.watchRingIndicator(), nullptr) << "a pty has no ring indicator to watch";
    EXPECT_EQ(s.modemLines(1), NoModemLines) << "read through the channel";
    EXPECT_FALSE(s.carriesModemLines(1)) << "its readings say nothing of a modem";
    EXPECT_FALSE(s.carriesModemLines(5)) << "no port";
}

TEST_F(SerialTest, OnlyPortsOneToFourAreAvailable) {
    Pty modem;
    for (int port = -1; port <= 5; ++port) map(port, modem.path());  // even a mapping outside 1..4 is no port
    PosixSerial s = serial();
    for (int port = 1; port <= 4; ++port) {
        EXPECT_TRUE(s.portAvailable(port)) << port;
        EXPECT_EQ(s.modemLines(port), NoModemLines) << port;
    }
    s.closeChannel();
    for (int port : {-1, 0, 5}) {
        EXPECT_FALSE(s.portAvailable(port)) << port;
        EXPECT_EQ(codeOf([&] { s.modemLines(port); }), err::DeviceUnavailable) << port;
        EXPECT_EQ(s.ringIndicatorChanges(port), 0) << port;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(lockDir), fs::directory_iterator()), 0)
        << "no device was taken for them";
}

// Watching one port claims that port only: a missing one stays missing beside it.
TEST_F(SerialTest, AMissingPortStaysMissingBesideAWatchedOne) {
    Pty modem;
    map(1, modem.path());
    map(2, "/nonexistent/com2");
    PosixSerial s = serial();
    EXPECT_EQ(s.modemLines(1), NoModemLines);  // watching COM1
    EXPECT_TRUE(s.portAvailable(1));
    EXPECT_FALSE(s.portAvailable(2));
    s.closeChannel();
}

TEST_F(SerialTest, AStatusDeviceThatVanishesIsReported) {
    Pty modem;
    map(1, modem.path());
    PosixSerial s = serial();
    EXPECT_EQ(PcSerialPorts(s).readUartStatus(0x3F8), 0x6030);
    modem.closeMaster();
    EXPECT_EQ(codeOf([&] { PcSerialPorts(s).readUartStatus(0x3F8); }), err::DeviceIoError);
    // The error trap's YES samples again: every try fails at once, and none keeps a
    // descriptor of the vanished device.
    const auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto before = openDescriptors();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(codeOf([&] { PcSerialPorts(s).readUartStatus(0x3F8); }), err::DeviceIoError) << i;
    EXPECT_EQ(openDescriptors(), before);
}

// ---- the modem channel ----

TEST_F(SerialTest, TheChannelIsRaw300BaudAndSendsLinesEndingInOneCarriageReturn) {
    Pty modem;
    map(1, modem.path());
    PosixSerial s = serial();
    s.openChannel("COM1:");
    ASSERT_TRUE(s.channelOpen());

    // The terminal side's settings; a pty has no character size or parity of its
    // own (it keeps 8 bits), the rest of the line settings show.
    termios t{};
    ASSERT_EQ(::tcgetattr(modem.master(), &t), 0);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B300));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_FALSE(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP));

    s.writeLine("ATZ0\r");
    s.writeLine("");
    s.writeLine("ATDT5551234");
    EXPECT_EQ(modem.read(19), "ATZ0\r\r\rATDT5551234\r");

    modem.send("0\r\n\x1b\x08\xFF");
    ASSERT_EQ(receivedAtLeast(s, 6), 6);
    std::string got;
    while (s.received() > 0) got += s.take();
    EXPECT_EQ(got, "0\r\n\x1b\x08\xFF") << "no translation";
    EXPECT_EQ(codeOf([&] { s.take(); }), err::InputPastEnd);
}

TEST_F(SerialTest, TheChannelCanBeClosedAndOpenedAgain) {
    Pty modem;
    map(3, modem.path());
    PosixSerial s = serial();
    for (int round = 0; round < 3; ++round) {
        s.openChannel("COM3:");
        modem.send("OK");
        EXPECT_EQ(receivedAtLeast(s, 2), 2);
        s.writeLine("AT");
        EXPECT_EQ(modem.read(3), "AT\r");
        s.closeChannel();
        EXPECT_FALSE(s.channelOpen());
    }
    s.closeChannel();  // closing a closed channel does nothing
    EXPECT_EQ(codeOf([&] { s.writeLine("AT"); }), err::BadFileNumber);
    EXPECT_EQ(codeOf([&] { s.received(); }), err::BadFileNumber);
}

TEST_F(SerialTest, OpenFailuresCarryTheProgramsCodes) {
    folder.write("plain.txt", "x");
    map(1, "/nonexistent/ttyUSB0");
    map(2, (folder.path() / "plain.txt").string());
    map(3, "/dev/null");
    PosixSerial s = serial();
    struct Case {
        const char* device;
        int code;
    };
    for (auto c : {Case{"COM1:", err::DeviceUnavailable}, Case{"COM2:", err::DeviceUnavailable},
                   Case{"COM3:", err::DeviceUnavailable}, Case{"COM5:", err::DeviceUnavailable},
                   Case{"LPT1:", err::DeviceUnavailable}}) {
        EXPECT_EQ(codeOf([&] { s.openChannel(c.device); }), c.code) << c.device;
        EXPECT_FALSE(s.channelOpen()) << c.device;
    }
}

TEST_F(SerialTest, APortAnotherProgramHoldsIsReportedNotShared) {
    Pty modem;
    map(1, modem.path());
    PosixSerial first = serial(), second = serial();
    first.openChannel("COM1:");
    EXPECT_EQ(codeOf([&] { second.openChannel("COM1:"); }), err::DeviceUnavailable);
    // Watching for rings on it is refused too, so the ring monitor reports the port
    // when it starts, not first when the pager is to be called.
    EXPECT_EQ(PcSerialPorts(second).comBaseAddress(1), 0x3F8);
    EXPECT_EQ(codeOf([&] { PcSerialPorts(second).readUartStatus(0x3F8); }), err::DeviceUnavailable);
    first.closeChannel();
    EXPECT_EQ(PcSerialPorts(second).readUartStatus(0x3F8), 0x6030);
    // While one watches, the other may neither watch nor take the port.
    EXPECT_EQ(codeOf([&] { PcSerialPorts(first).readUartStatus(0x3F8); }), err::DeviceUnavailable);
    EXPECT_EQ(codeOf([&] { first.openChannel("COM1:"); }), err::DeviceUnavailable);
    second.openChannel("COM1:");
    EXPECT_TRUE(second.channelOpen()) << "our own watching does not keep our channel out";
    EXPECT_EQ(codeOf([&] { PcSerialPorts(first).readUartStatus(0x3F8); }), err::DeviceUnavailable);
}

TEST_F(SerialTest, ADeviceThatVanishesGivesError57AndStillCloses) {
    Pty modem;
    map(1, modem.path());
    PosixSerial s = serial();
    s.openChannel("COM1:");
    modem.closeMaster();
    EXPECT_EQ(codeOf([&] { s.received(); }), err::DeviceIoError);
    EXPECT_EQ(codeOf([&] { s.writeLine("ATDT5551234"); }), err::DeviceIoError);
    EXPECT_EQ(codeOf([&] { PcSerialPorts(s).readUartStatus(0x3F8); }), err::DeviceIoError);
    s.closeChannel();
    EXPECT_FALSE(s.channelOpen());
}

TEST_F(SerialTest, AWriteTheDeviceDoesNotTakeTimesOutWithError24) {
    Pty modem;  // nobody reads what the program sends
    map(1, modem.path());
    PosixSerial s = serial();
    s.openChannel("COM1:");
    EXPECT_EQ(codeOf([&] { s.writeLine(std::string(1 << 20, 'A')); }), err::DeviceTimeout);
    s.closeChannel();  // the drain gives up on output nobody takes
}

// Every wait of the layer goes through the caller's pause, in short steps but for
// the hang-up's pulse, so a caller with a watchdog keeps it fed all through them:
// the blocked write's second, the drain at the close, the pulse.
TEST_F(SerialTest, EveryWaitGoesThroughTheCallersPause) {
    Pty modem;  // nobody reads what the program sends
    map(1, modem.path());
    PosixSerial s = serial();
    std::vector<double> pauses;
    s.pauseWith([&](double seconds) {
        pauses.push_back(seconds);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    });
    s.openChannel("COM1:");
    s.hangUp(0.3);
    ASSERT_FALSE(pauses.empty());
    EXPECT_DOUBLE_EQ(pauses.back(), 0.3) << "the pulse";
    pauses.clear();
    EXPECT_EQ(codeOf([&] { s.writeLine(std::string(1 << 20, 'A')); }), err::DeviceTimeout);
    s.closeChannel();
    ASSERT_FALSE(pauses.empty());
    double total = 0;
    for (double p : pauses) {
        EXPECT_LE(p, 0.05) << "no pause of the write or the drain blocks longer";
        total += p;
    }
    EXPECT_GE(total, 0.04) << "the write's wait for room is made of pauses";
}

TEST_F(SerialTest, AReceiveBufferOverflowGivesError69AndStartsAfresh) {
    Pty modem;
    map(1, modem.path());
    PosixSerial s = serial();
    s.openChannel("COM1:");
    const std::string chunk(1024, 'x');
    int code = 0;
    for (int i = 0; i < 200 && code == 0; ++i) {
        ::write(modem.master(), chunk.data(), chunk.size());
        code = codeOf([&] { receivedAtLeast(s, 1); });
    }
    EXPECT_EQ(code, err::BufferOverflow);
    modem.send("0\r");
    int n = 0;
    for (int i = 0; i < 100 && n < 2; ++i) n = receivedAtLeast(s, 2);
    EXPECT_LE(n, 64 * 1024);
    EXPECT_GE(n, 2);
}

// The buffer holds 64 KiB not yet taken; the character after them is the overflow.
TEST_F(SerialTest, TheReceiveBufferHoldsSixtyFourKilobytesUntakenAndOverflowsOnTheNext) {
    Pty modem;
    map(1, modem.path());
    PosixSerial s = serial();
    s.openChannel("COM1:");
    const std::string chunk(1024, 'x');
    for (int kilobytes = 1; kilobytes <= 64; ++kilobytes) {
        ASSERT_EQ(::write(modem.master(), chunk.data(), chunk.size()), 1024);
        ASSERT_EQ(receivedAtLeast(s, kilobytes * 1024), kilobytes * 1024);
    }
    modem.send("y");
    EXPECT_EQ(codeOf([&] { receivedAtLeast(s, 64 * 1024 + 1); }), err::BufferOverflow);
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

TEST(ModemLines, EachModemLineOfTheDriverHasItsBitInTheStatusWord) {
    struct Case {
        int lines;
        std::uint16_t word;
    } cases[] = {
        {0, 0x6000},
        {TIOCM_CTS, 0x6010},
        {TIOCM_DSR, 0x6020},
        {TIOCM_RNG, 0x6040},
        {TIOCM_CAR, 0x6080},
        {TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CAR, 0x60F0},
        {TIOCM_DTR | TIOCM_RTS | TIOCM_LE, 0x6000},  // our own lines are no modem status
    };
    for (const Case& c : cases) EXPECT_EQ(modemStatusWord(modemLinesOf(c.lines)), c.word) << std::hex << c.lines;
}

TEST_F(SerialTest, OnlyACdcAcmDriverIsTakenToCarryNoDsr) {
    struct Case {
        const char* name;
        const char* driver;  // nullptr: no driver link under /sys
        bool dsr;
    } cases[] = {
        {"ttyACM0", "../../../bus/usb/drivers/cdc_acm", false},
        {"ttyUSB0", "../../../bus/usb-serial/drivers/ftdi_sio", true},
        {"ttyS1", "../../../bus/platform/drivers/serial8250", true},
        {"ttyX9", nullptr, true},
    };
    for (const Case& c : cases) {
        folder.write(c.name, "");
        if (c.driver) {
            fs::create_directories(sysRoot + "/class/tty/" + c.name + "/device");
            fs::create_symlink(c.driver, sysRoot + "/class/tty/" + c.name + "/device/driver");
        }
        EXPECT_EQ(driverCarriesDsr((folder.path() / c.name).string(), sysRoot), c.dsr) << c.name;
    }
    // A link to the device is judged by the device.
    fs::create_symlink(folder.path() / "ttyACM0", folder.path() / "modem");
    EXPECT_FALSE(driverCarriesDsr((folder.path() / "modem").string(), sysRoot));
}

bool echoes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    termios t{};
    const bool got = fd >= 0 && ::tcgetattr(fd, &t) == 0;
    if (fd >= 0) ::close(fd);
    return got && (t.c_lflag & (ECHO | ICANON));
}

TEST_F(SerialTest, EveryDescriptorOnAPortIsRawAndThePortsSettingsComeBack) {
    Pty modem;  // a fresh pty: canonical, with echo
    map(1, modem.path());
    ASSERT_TRUE(echoes(modem.path()));
    PosixSerial s = serial();
    EXPECT_EQ(PcSerialPorts(s).readUartStatus(0x3F8), 0x6030);
    EXPECT_FALSE(echoes(modem.path())) << "the watcher's descriptor echoes what the modem sends";
    modem.send("RING\r");
    EXPECT_EQ(modem.read(1, 100), "") << "nothing goes back to the modem";
    s.closeChannel();
    EXPECT_TRUE(echoes(modem.path())) << "the port's own settings come back";
    s.openChannel("COM1:");
    EXPECT_FALSE(echoes(modem.path()));
    s.closeChannel();
    EXPECT_TRUE(echoes(modem.path()));
}

TEST_F(SerialTest, DroppingTheLineOfAPtySetsItsSpeedToZeroForAMoment) {
    Pty modem;
    map(1, modem.path());
    PosixSerial s = serial();
    s.openChannel("COM1:");
    const auto speed = [&] {
        termios t{};
        ::tcgetattr(modem.master(), &t);
        return ::cfgetospeed(&t);
    };
    bool sawZero = false;
    std::thread dropper([&] { s.hangUp(0.3); });
    for (int i = 0; i < 40 && !sawZero; ++i) {
        sawZero = speed() == B0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    dropper.join();
    EXPECT_TRUE(sawZero);
    EXPECT_EQ(speed(), B300) << "the line is back as it was";
    EXPECT_TRUE(s.channelOpen());
    s.writeLine("AT");
    EXPECT_EQ(modem.read(3), "AT\r");
}

TEST_F(SerialTest, AFailedChannelIsGivenUpAndTheNextUseOpensTheDeviceByItsName) {
    const std::string link = (folder.path() / "modem").string();
    auto first = std::make_unique<Pty>();
    fs::create_symlink(first->path(), link);
    map(1, link);
    PosixSerial s = serial();
    s.openChannel("COM1:");
    first->closeMaster();  // unplugged
    EXPECT_EQ(codeOf([&] { s.received(); }), err::DeviceIoError);
    EXPECT_FALSE(s.channelOpen()) << "the dead descriptor is not kept";
    EXPECT_EQ(codeOf([&] { s.writeLine("AT"); }), err::DeviceIoError) << "still gone";
    first.reset();
    Pty second;  // plugged back in
    fs::remove(link);
    fs::create_symlink(second.path(), link);
    s.writeLine("AT");
    EXPECT_TRUE(s.channelOpen());
    EXPECT_EQ(second.read(3), "AT\r");

    // The same while the ring monitor samples through the channel.
    second.closeMaster();
    EXPECT_EQ(codeOf([&] { PcSerialPorts(s).readUartStatus(0x3F8); }), err::DeviceIoError);
    EXPECT_FALSE(s.channelOpen());
    Pty third;
    fs::remove(link);
    fs::create_symlink(third.path(), link);
    EXPECT_EQ(PcSerialPorts(s).readUartStatus(0x3F8), 0x6030);
}

// A process of our own that lives until it is killed, to own a lock.
struct OtherProcess {
    pid_t pid = ::fork();
    OtherProcess() {
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~OtherProcess() { end(); }
    void end() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

std::string hdb(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

TEST(UucpLockNames, TheGivenNameAndTheDevicesName) {
    EXPECT_EQ(lockNames("/dev/ttyUSB7-not-there"), std::vector<std::string>{"LCK..ttyUSB7-not-there"});
    Pty modem;
    EXPECT_EQ(lockNames(modem.path()), std::vector<std::string>{ptsLockName(modem.path())});
    const fs::path link = fs::temp_directory_path() / ("zv-lock-name-" + std::to_string(::getpid()));
    fs::remove(link);
    fs::create_symlink(modem.path(), link);
    EXPECT_EQ(lockNames(link.string()),
              (std::vector<std::string>{"LCK.." + link.filename().string(), ptsLockName(modem.path())}));
    fs::remove(link);
}

TEST_F(SerialTest, LockFilesOfALiveProgramRefuseThePortAndStaleOnesAreRemoved) {
    Pty modem;
    const std::string deviceLock = mapThroughALink(modem);
    PosixSerial s = serial();
    for (const std::string& lock : {std::string("lock/LCK..modem"), deviceLock}) {
        SCOPED_TRACE(lock);
        OtherProcess other;
        folder.write(lock, hdb(other.pid));
        EXPECT_EQ(codeOf([&] { s.openChannel("COM1:"); }), err::DeviceUnavailable);
        EXPECT_EQ(codeOf([&] { PcSerialPorts(s).readUartStatus(0x3F8); }), err::DeviceUnavailable);
        EXPECT_EQ(folder.read(lock), hdb(other.pid)) << "another program's lock stays";
        other.end();  // its owner is gone: the lock is stale
        s.openChannel("COM1:");
        EXPECT_TRUE(s.channelOpen());
        s.closeChannel();
    }
    folder.write(deviceLock, "\x01\x02garbage");
    EXPECT_EQ(PcSerialPorts(s).readUartStatus(0x3F8), 0x6030);
    s.closeChannel();
}

TEST_F(SerialTest, OurLockFilesExistWhileWeHoldOrWatchThePortAndGoAfter) {
    Pty modem;
    const std::string deviceLock = mapThroughALink(modem);
    PosixSerial s = serial();
    PcSerialPorts(s).readUartStatus(0x3F8);  // watching
    EXPECT_EQ(folder.read("lock/LCK..modem"), hdb(::getpid()));
    EXPECT_EQ(folder.read(deviceLock), hdb(::getpid()));
    s.openChannel("COM1:");  // the pager call
    EXPECT_EQ(folder.read(deviceLock), hdb(::getpid()));
    EXPECT_EQ(folder.read("lock/LCK..modem"), hdb(::getpid()));
    s.closeChannel();
    EXPECT_FALSE(fs::exists(folder.path() / "lock/LCK..modem"));
    EXPECT_FALSE(fs::exists(folder.path() / deviceLock));
    EXPECT_EQ(std::distance(fs::directory_iterator(lockDir), fs::directory_iterator()), 0) << "no temporary file left";
}

// The claim on a watched port is one step: of two copies watching the same port,
// also without lock files (and as root, whom the port's exclusive flag lets in),
// the second is refused until the first lets go.
TEST_F(SerialTest, OnlyOneWatcherHoldsAPort) {
    Pty modem;
    map(1, modem.path());
    env["ZADOVAZI_LOCK_DIR"] = (folder.path() / "no-such-folder").string();
    PosixSerial first = serial();
    PosixSerial second = serial();
    EXPECT_EQ(PcSerialPorts(first).readUartStatus(0x3F8), 0x6030);
    EXPECT_EQ(codeOf([&] { PcSerialPorts(second).readUartStatus(0x3F8); }), err::DeviceUnavailable);
    EXPECT_EQ(codeOf([&] { second.openChannel("COM1:"); }), err::DeviceUnavailable);
    first.closeChannel();
    EXPECT_EQ(PcSerialPorts(second).readUartStatus(0x3F8), 0x6030);
    second.closeChannel();
}

// From watching to the port check to the pager call's channel the port stays
// claimed: its lock files are never removed on the way, so that no other program
// can take it in between.
TEST_F(SerialTest, TheLockFilesStayFromWatchingToTheChannel) {
    Pty modem;
    const std::string deviceLock = mapThroughALink(modem);
    PosixSerial s = serial();
    PcSerialPorts(s).readUartStatus(0x3F8);
    const int notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(notify, 0);
    ASSERT_GE(::inotify_add_watch(notify, lockDir.c_str(), IN_DELETE | IN_MOVED_FROM), 0);
    EXPECT_EQ(PcSerialPorts(s).comBaseAddress(1), 0x3F8);
    EXPECT_EQ(PcSerialPorts(s).readUartStatus(0x3F8), 0x6030);
    s.openChannel("COM1:");
    alignas(inotify_event) char buf[4096];
    std::vector<std::string> removed;
    for (ssize_t n; (n = ::read(notify, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
            const inotify_event* e = reinterpret_cast<inotify_event*>(p);
            if (e->len > 0 && std::string(e->name).rfind("LCK..", 0) == 0) removed.push_back(e->name);
        }
    ::close(notify);
    EXPECT_TRUE(removed.empty()) << removed.front();
    EXPECT_EQ(folder.read(deviceLock), hdb(::getpid()));
    EXPECT_EQ(folder.read("lock/LCK..modem"), hdb(::getpid()));
    s.closeChannel();
    EXPECT_FALSE(fs::exists(folder.path() / deviceLock));
}

// A lock folder that takes no file stops nothing, and the port held without lock
// files says why, naming the folder, while it is held: watched or as the channel.
TEST_F(SerialTest, ALockFolderWeCannotWriteIsNoErrorAndTheHeldPortSaysWhy) {
    Pty modem;
    map(1, modem.path());
    const std::string missing = (folder.path() / "no-such-folder").string();
    env["ZADOVAZI_LOCK_DIR"] = missing;
    PosixSerial s = serial();
    EXPECT_EQ(s.portPath(1), modem.path());
    EXPECT_EQ(s.unlockedReason(1), "") << "nothing held yet";
    EXPECT_EQ(PcSerialPorts(s).readUartStatus(0x3F8), 0x6030);
    EXPECT_EQ(s.unlockedReason(1), missing + ": No such file or directory") << "watched";
    EXPECT_EQ(s.unlockedReason(2), "") << "another port";
    s.openChannel("COM1:");
    EXPECT_TRUE(s.channelOpen());
    EXPECT_EQ(s.unlockedReason(1), missing + ": No such file or directory") << "the channel";
    s.closeChannel();
    EXPECT_EQ(s.unlockedReason(1), "") << "given back";
}

// A lock folder that may be written but takes no lock file (a full disk): the
// reason says so, rather than an error the folder does not have.
TEST_F(SerialTest, ALockFolderThatTakesNoFileIsNamedAsSuch) {
    Pty modem;
    map(1, modem.path());
    PosixSerial s = serial();
    {
        FileSizeLimit disk(0);
        PcSerialPorts(s).readUartStatus(0x3F8);
    }
    EXPECT_EQ(s.unlockedReason(1), lockDir + ": no lock file could be written there");
    EXPECT_EQ(std::distance(fs::directory_iterator(lockDir), fs::directory_iterator()), 0) << "no part of one left";
}

TEST_F(SerialTest, APortHeldWithItsLockFilesNeedsNoReason) {
    Pty modem;
    map(1, modem.path());
    PosixSerial s = serial();
    PcSerialPorts(s).readUartStatus(0x3F8);
    EXPECT_EQ(s.unlockedReason(1), "");
    s.openChannel("COM1:");
    EXPECT_EQ(s.unlockedReason(1), "");
    s.closeChannel();
}

}  // namespace
}  // namespace zv::test
