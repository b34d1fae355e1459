// The dialer through the real serial layer, on a pseudo-terminal, against the
// simulated Hayes modem. The program's clock runs 20 times faster than real time so
// that a 30-second redial wait takes a second and a half.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "activate/screen_pager_console.hpp"
#include "fakes/test_program.hpp"
#include "hayes_sim_process.hpp"
#include "notify/modem_dialer.hpp"
#include "platform/serial/pc_serial_ports.hpp"
#include "platform/serial/posix_serial.hpp"

namespace zv::test {
namespace {

constexpr double Speed = 20;

class DialerOnSimTest : public ::testing::Test {
protected:
    WorkFolder folder;
    std::string com1 = "/nonexistent/com1";
    PosixSerial serial{simulatorOnCom1(com1), (folder.path() / "sys").string()};
    FastClock clock{Speed};
    QuietKeyboard keyboard;
    TextScreen screen;
    PosixFiles files;
    FakeTrap trap;
    Services sys{screen, keyboard, clock, files, serial, trap};

    // The result's word.
    std::string dial(const std::string& init, const std::string& command = "ATDT5551234") {
        return std::string(resultText(modemDialer(sys, "COM1:", init, command)));
    }
    bool screenShows(const std::string& text) const {
        for (int r = 1; r <= TextScreen::Rows; ++r)
            if (screen.rowText(r).find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(DialerOnSimTest, PlacesACallWithEchoOnAndConnects) {
    // The result comes 20 program seconds after the dial, after the echo's burst.
    HayesSim sim({"--dial", "connect", "--delay", "1"}, folder.path());
    com1 = sim.path();
    EXPECT_EQ(dial("ATV0"), "CONNECT");
    // ATV0 leaves the echo on. Its own two carriage returns are followed by the two of the empty
    // line sent before the dial.
    EXPECT_EQ(sim.transcript('<'), "ATZ0\r\rATV0\r\r\r\rATDT5551234\r");
    EXPECT_TRUE(screenShows("ATDT5551234")) << "the echo is shown";
    EXPECT_TRUE(serial.channelOpen());
    EXPECT_TRUE(trap.codes.empty());
}

TEST_F(DialerOnSimTest, RedialsABusyNumberAndConnects) {
    HayesSim sim({"--dial", "busy,connect", "--delay", "0.05"}, folder.path());
    com1 = sim.path();
    EXPECT_EQ(dial("ATE0V0"), "CONNECT");
    // The lone carriage return in the middle is the empty line sent before the redial wait; the
    // next two belong to the second dial.
    EXPECT_EQ(sim.transcript('<'),
              "ATZ0\r\rATE0V0\r\r"
              "\r\rATDT5551234\r"
              "\r"
              "\r\rATDT5551234\r");
    // The reset is still echoed: 5 characters of ATZ0, 6 of OK, then the echo of the second
    // carriage return.
    EXPECT_EQ(sim.transcript('>').substr(0, 12), "ATZ0\r\r\nOK\r\n\r");
    EXPECT_TRUE(screenShows("1 TRIES REMAINING") || screenShows("9 TRIES REMAINING"));
}

TEST_F(DialerOnSimTest, CallsAgainOnTheChannelTheLastCallLeftOpen) {
    HayesSim sim({"--dial", "connect,nodialtone,connect", "--delay", "0.05"}, folder.path());
    com1 = sim.path();
    EXPECT_EQ(dial("ATE0V0"), "CONNECT");
    // NO DIALTONE waits for a key, so one is given once the prompt is on the screen.
    keyboard.next = [&] { return screenShows("Press any key to continue...") ? std::string("k") : std::string(); };
    EXPECT_EQ(dial("ATE0V0"), "NO DIALTONE");
    // The prompt may still be on the screen during the next call, and would go on producing keys.
    keyboard.next = nullptr;
    EXPECT_EQ(dial("ATE0V0"), "CONNECT");
    EXPECT_EQ(PcSerialPorts(serial).comBaseAddress(1), 0x3F8) << "the port our channel holds stays usable";
    EXPECT_EQ(PcSerialPorts(serial).readUartStatus(0x3F8), 0x6030);
}

// With echo on and the result right behind the echo, both reach the program in
// the burst it reads after the dial's settling: the result is seen at once.
TEST_F(DialerOnSimTest, AResultRightBehindTheEchoIsSeenAtOnce) {
    HayesSim sim({"--dial", "connect", "--delay", "0.02"}, folder.path());
    com1 = sim.path();
    EXPECT_EQ(dial("ATV0"), "CONNECT");
    EXPECT_EQ(sim.transcript('<'), "ATZ0\r\rATV0\r\r\r\rATDT5551234\r");
    EXPECT_FALSE(screenShows("THE MODEM GAVE NO ANSWER")) << "decided by the result, not by the time limit";
    EXPECT_TRUE(serial.channelOpen());
    EXPECT_TRUE(trap.codes.empty());
}

TEST_F(DialerOnSimTest, AModemThatVanishesMidDialGivesError57) {
    HayesSim sim({"--dial", "hangup-exit"}, folder.path());
    com1 = sim.path();
    trap.answer(true);  // YES tries the failed operation once more; then NO
    EXPECT_THROW(dial("ATE0V0"), BackToMainMenu);
    EXPECT_EQ(trap.codes, (std::vector<int>{err::DeviceIoError, err::DeviceIoError}));
    EXPECT_TRUE(sim.ended());
    serial.closeChannel();
    EXPECT_FALSE(serial.channelOpen());
}

TEST_F(DialerOnSimTest, AMissingDeviceGivesError68) {
    com1 = (folder.path() / "no-such-modem").string();
    EXPECT_THROW(dial("ATE0V0"), BackToMainMenu);
    EXPECT_EQ(trap.codes, std::vector<int>{err::DeviceUnavailable});
    EXPECT_FALSE(serial.channelOpen());
}

}  // namespace
}  // namespace zv::test
