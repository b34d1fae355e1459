// Which device stands at a port's name: a USB adapter's identity in a fake sysfs,
// a pty that is another session's controlling terminal, and a port whose modem
// vanished and whose name came back for another device.
#include "platform/serial/device_identity.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <fstream>

#include <filesystem>
#include <map>
#include <memory>

#include "fakes/code_of.hpp"
#include "fakes/pseudo_terminal.hpp"
#include "fakes/test_program.hpp"
#include "platform/serial/posix_serial.hpp"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// A fake sysfs: a USB device at devices/usb1/<port>, with its interface and the tty
// below it, linked from class/tty/<name>/device as the kernel links it.
struct FakeSys {
    TempFolder folder{"zv-sys-"};
    std::string root() const { return (folder.path() / "sys").string(); }
    void usbTty(const std::string& name, const std::string& usbPort, const std::string& vendor,
                const std::string& product, const std::string& serial) {
        const std::string device = "sys/devices/pci0000:00/usb1/" + usbPort;
        folder.write(device + "/idVendor", vendor + "\n");
        folder.write(device + "/idProduct", product + "\n");
        if (!serial.empty()) folder.write(device + "/serial", serial + "\n");
        folder.write(device + "/devpath", usbPort.substr(2) + "\n");
        const fs::path tty = folder.path() / device / (usbPort + ":1.0") / "tty";
        fs::create_directories(tty);
        link(name, tty);
    }
    void builtInTty(const std::string& name) {
        const fs::path port = folder.path() / "sys/devices/platform/serial8250" / name;
        fs::create_directories(port);
        link(name, port);
    }
    void link(const std::string& name, const fs::path& target) {
        const fs::path entry = folder.path() / "sys/class/tty" / name;
        fs::create_directories(entry);
        fs::remove(entry / "device");
        fs::create_symlink(target, entry / "device");
    }
};

TEST(DeviceIdentity, AUsbAdapterIsKnownByItsVendorProductSerialAndPlace) {
    FakeSys sys;
    sys.usbTty("ttyUSB0", "1-1.2", "0403", "6001", "A50285BI");
    sys.usbTty("ttyACM0", "1-3", "2341", "0043", "");
    sys.builtInTty("ttyS0");
    struct Case {
        const char* name;
        DeviceIdentity want;
    } cases[] = {
        {"ttyUSB0", {"0403", "6001", "A50285BI", "1.2"}},
        {"ttyACM0", {"2341", "0043", "", "3"}},
        {"ttyS0", {}},    // a built-in port: no USB adapter
        {"ttyUSB9", {}},  // nothing of that name
        {"pts/3", {}},    // a pty has no entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceIdentity got = deviceIdentity(c.name, sys.root());
        EXPECT_EQ(got.vendor, c.want.vendor);
        EXPECT_EQ(got.product, c.want.product);
        EXPECT_EQ(got.serial, c.want.serial);
        EXPECT_EQ(got.devpath, c.want.devpath);
    }
    EXPECT_EQ(deviceIdentity("ttyUSB0", sys.root()).text(), "USB 0403:6001 serial A50285BI at 1.2");
}

TEST(DeviceIdentity, TheSameAdapterBySerialElseByItsPlace) {
    const DeviceIdentity ftdi{"0403", "6001", "A1", "1.2"};
    struct Case {
        const char* what;
        DeviceIdentity other;
        bool same;
    } cases[] = {
        {"itself", ftdi, true},
        {"itself in another socket", {"0403", "6001", "A1", "1.4"}, true},
        {"another of the same make", {"0403", "6001", "B7", "1.2"}, false},
        {"another make in its socket", {"1a86", "7523", "", "1.2"}, false},
        {"no USB adapter", {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ftdi.sameAdapter(c.other), c.same) << c.what;
    const DeviceIdentity noSerial{"1a86", "7523", "", "1.2"};
    EXPECT_TRUE(noSerial.sameAdapter({"1a86", "7523", "", "1.2"})) << "no serial: the same socket";
    EXPECT_FALSE(noSerial.sameAdapter({"1a86", "7523", "", "1.3"})) << "no serial: another socket";
}

// A pseudo-terminal that the test plays the modem on; its terminal side is opened
// only by the code under test (and a login's session).
struct Pty : PseudoTerminal {
    Pty() : PseudoTerminal(false) {}
};

// A login on the pty: a process in a session of its own, with the pty as its
// controlling terminal, until it is killed.
struct Login {
    pid_t pid = -1;
    explicit Login(const Pty& pty) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("no pipe");
        pid = ::fork();
        if (pid == 0) {
            ::setsid();
            const int fd = ::open(pty.path().c_str(), O_RDWR);  // the first terminal a session leader opens
            ::ioctl(fd, TIOCSCTTY, 0);
            (void)!::write(ready[1], "x", 1);
            for (;;) ::pause();
        }
        char c;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~Login() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    Login(const Login&) = delete;
    Login& operator=(const Login&) = delete;
};

TEST(DeviceIdentity, APtyIsAControllingTerminalWhileASessionHasIt) {
    Pty held, free;
    const Login login(held);
    EXPECT_EQ(controllingSessionOf(held.path()), login.pid);
    EXPECT_EQ(controllingSessionOf(free.path()), 0);
    EXPECT_EQ(controllingSessionOf("/nonexistent/tty"), 0);
}

// A process that ends while /proc is read leaves an entry that cannot be read
// (ESRCH; here a folder where its stat should be): it is passed over, the look goes on.
TEST(DeviceIdentity, AProcEntryThatCannotBeReadIsPassedOver) {
    Pty held;
    struct stat st {};
    ASSERT_EQ(::stat(held.path().c_str(), &st), 0);
    WorkFolder folder;
    const fs::path proc = folder.path() / "proc";
    fs::create_directories(proc / "123" / "stat");
    fs::create_directories(proc / "124");
    std::ofstream(proc / "124" / "stat") << "124 (getty) S 1 124 124 " << st.st_rdev << " 124 0\n";
    EXPECT_EQ(controllingSessionOf(held.path(), proc.string()), 124);
}

// After the modem vanished, its name is used again only for the device it had: not
// another session's terminal, not another USB adapter. Those leave the port gone
// (57) with the reason, and untouched; the modem's own device is taken again.
TEST(DeviceIdentity, AVanishedPortIsUsedAgainOnlyForItsOwnDevice) {
    struct Case {
        const char* what;
        const char* comesBack;  // "same", "other adapter", "login"
        const char* reason;     // in the error; "" when taken
    } cases[] = {
        {"the same adapter", "same", ""},
        {"another adapter at its name", "other adapter", "not the modem's adapter"},
        {"another session's terminal at its name", "login", "controlling terminal of another session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkFolder folder;
        FakeSys sys;
        const std::string link = (folder.path() / "modem").string();
        std::map<std::string, std::string> env{{"ZADOVAZI_COM1", link},
                                               {"ZADOVAZI_LOCK_DIR", (folder.path() / "lock").string()}};
        auto lookup = [&env](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        };
        auto first = std::make_unique<Pty>();
        sys.usbTty(ttyNameOf(first->path()), "1-1", "0403", "6001", "A1");
        fs::create_symlink(first->path(), link);
        PosixSerial serial(lookup, sys.root(), SerialTimeouts{0.2, 0.05});
        serial.openChannel("COM1:");
        first->closeMaster();  // unplugged
        EXPECT_EQ(codeOf([&] { serial.received(); }), err::DeviceIoError);

        Pty back;
        std::unique_ptr<Login> login;
        const std::string kind = c.comesBack;
        sys.usbTty(ttyNameOf(back.path()), "1-1", "0403", "6001", kind == "other adapter" ? "B2" : "A1");
        if (kind == "login") login = std::make_unique<Login>(back);
        termios before{};
        ::tcgetattr(back.master(), &before);
        fs::remove(link);
        fs::create_symlink(back.path(), link);
        std::string error;
        try {
            serial.writeLine("AT");
        } catch (const PlatformError& failure) {
            EXPECT_EQ(failure.code(), err::DeviceIoError) << "counts as still gone";
            error = failure.what();
        }
        if (std::string(c.reason).empty()) {
            EXPECT_EQ(error, "");
            EXPECT_TRUE(serial.channelOpen());
            EXPECT_EQ(back.awaited(3), "AT\r");
            continue;
        }
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(serial.channelOpen());
        EXPECT_EQ(back.pending(), "") << "no modem command for another device";
        termios after{};
        ::tcgetattr(back.master(), &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << "its terminal modes untouched";
        EXPECT_EQ(codeOf([&] { serial.writeLine("AT"); }), err::DeviceIoError) << "still gone on the next try";
        // The modem's own adapter back at the name is taken again.
        Pty own;
        sys.usbTty(ttyNameOf(own.path()), "1-1", "0403", "6001", "A1");
        fs::remove(link);
        fs::create_symlink(own.path(), link);
        serial.writeLine("AT");
        EXPECT_EQ(own.awaited(3), "AT\r");
    }
}

}  // namespace
}  // namespace zv::test
