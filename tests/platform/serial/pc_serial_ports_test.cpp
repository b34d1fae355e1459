// The PC's port table and UART status word, read off whatever serial layer is
// under them: the ring monitor's steps see base addresses and status bits, the
// layer is asked only about ports and modem lines.
#include "platform/serial/pc_serial_ports.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/error_trap.hpp"
#include "fakes/code_of.hpp"

namespace zv {
namespace {

using test::codeOf;

// A serial layer that says which ports it has and what their lines show, and
// notes every question it is asked.
class ScriptedPorts final : public Serial {
public:
    // COM2 and COM3 are present at first, so a test can see both a port the layer has and, with 1
    // or 4, one it lacks.
    std::vector<int> available{2, 3};
    ModemLines lines;
    int failLines = 0;  // the error code the next modemLines raises (0: none)
    // Questions stand here in the order asked, across all ports; a test clears the list before it
    // checks that a later step asks nothing.
    std::vector<std::string> asked;

    // The question is noted before the answer is known, so a port that is absent leaves its entry
    // too.
    bool portAvailable(int port) override {
        asked.push_back("available " + std::to_string(port));
        return std::find(available.begin(), available.end(), port) != available.end();
    }
    ModemLines modemLines(int port) override {
        asked.push_back("lines " + std::to_string(port));
        // The exchange resets the code to 0 before the raise leaves the method, so one setting
        // fails exactly one reading. The question has been noted by then.
        if (failLines) raise(std::exchange(failLines, 0), "the device went away");
        return lines;
    }
    // The rest only completes the interface with inert answers. None of it is noted in asked, so a
    // check on that list says nothing about these calls.
    bool channelOpen() const override { return false; }
    void openChannel(const std::string&) override {}
    void writeLine(const std::string&) override {}
    int received() override { return 0; }
    char take() override { return 0; }
    void closeChannel() override {}
    void hangUp(double) override {}
};

TEST(PcSerialPorts, TheBaseAddressesAreThePcsForPortsTheLayerHas) {
    ScriptedPorts serial;
    PcSerialPorts ports(serial);
    // Port 1 has a base in the table, yet the answer is 0 because the layer does not have the
    // port.
    EXPECT_EQ(ports.comBaseAddress(1), 0);
    EXPECT_EQ(ports.comBaseAddress(2), 0x2F8);
    EXPECT_EQ(ports.comBaseAddress(3), 0x3E8);
    EXPECT_EQ(ports.comBaseAddress(4), 0);
    EXPECT_EQ(serial.asked, (std::vector<std::string>{"available 1", "available 2", "available 3", "available 4"}));

    // The list changes under a PcSerialPorts that already exists: availability must be asked at
    // each call, not remembered from the first.
    serial.available = {1, 4};
    EXPECT_EQ(ports.comBaseAddress(1), 0x3F8);
    EXPECT_EQ(ports.comBaseAddress(4), 0x2E8);

    serial.asked.clear();
    for (int port : {-1, 0, 5, 100}) EXPECT_EQ(ports.comBaseAddress(port), 0) << port;
    EXPECT_TRUE(serial.asked.empty()) << "a port outside the table asks the layer nothing";
}

// These two functions work on the table alone, with no serial layer, so ports 1 to 4 have their
// bases whether or not a machine has them. 0 means "none" in both directions.
TEST(PcSerialPorts, BaseAddressesAndPortsMapBothWays) {
    EXPECT_EQ(comBaseOf(1), 0x3F8);
    EXPECT_EQ(comBaseOf(2), 0x2F8);
    EXPECT_EQ(comBaseOf(3), 0x3E8);
    EXPECT_EQ(comBaseOf(4), 0x2E8);
    for (int port : {-1, 0, 5, 100}) EXPECT_EQ(comBaseOf(port), 0) << port;
    for (int port = 1; port <= 4; ++port) EXPECT_EQ(comPortOf(comBaseOf(port)), port);
    EXPECT_EQ(comPortOf(0), 0);
    EXPECT_EQ(comPortOf(0x1234), 0);
}

// The idle word is 0x6000 and the lines add bits 4 to 7: clear to send 0x10, data set ready 0x20,
// ring 0x40, carrier 0x80. All four make 0xF0, hence 0x60F0. NoModemLines gives 0x6030, so it
// stands for clear to send and data set ready on, not for all lines off.
TEST(PcSerialPorts, TheStatusWordHasEachModemLineInItsBitOverAnIdleLine) {
    struct Case {
        ModemLines lines;
        std::uint16_t word;
    } cases[] = {
        {{}, 0x6000},
        {{.clearToSend = true}, 0x6010},
        {{.dataSetReady = true}, 0x6020},
        {{.ringIndicator = true}, 0x6040},
        {{.carrierDetect = true}, 0x6080},
        {NoModemLines, 0x6030},
        {{.clearToSend = true, .dataSetReady = true, .ringIndicator = true, .carrierDetect = true}, 0x60F0},
    };
    ScriptedPorts serial;
    PcSerialPorts ports(serial);
    for (const Case& c : cases) {
        serial.lines = c.lines;
        EXPECT_EQ(ports.readUartStatus(0x2F8), c.word) << std::hex << c.word;
        EXPECT_EQ(modemStatusWord(c.lines), c.word) << std::hex << c.word;
    }
    EXPECT_TRUE(testBit(modemStatusWord({.ringIndicator = true}), 6)) << "bit 6 is the ring indicator";
}

TEST(PcSerialPorts, EachBaseReadsItsOwnPortAndAnyOtherTouchesNothing) {
    ScriptedPorts serial;
    PcSerialPorts ports(serial);
    for (const std::uint16_t base : std::initializer_list<std::uint16_t>{0x3F8, 0x2F8, 0x3E8, 0x2E8})
        ports.readUartStatus(base);
    // Ports 1 and 4 are not in the available list and are read all the same: a status reading asks
    // for the lines directly, without asking first whether the port exists.
    EXPECT_EQ(serial.asked, (std::vector<std::string>{"lines 1", "lines 2", "lines 3", "lines 4"}));

    // 0x03F9 is one above COM1's base: only the exact base counts, not the addresses that follow
    // it.
    serial.asked.clear();
    for (const std::uint16_t base : std::initializer_list<std::uint16_t>{0x0000, 0x03F9, 0x1234, 0xFFFF})
        EXPECT_EQ(ports.readUartStatus(base), 0x7FFF) << base;
    EXPECT_TRUE(serial.asked.empty()) << "no port is read for a base that is no port's";
}

TEST(PcSerialPorts, AFailureToReadTheLinesReachesTheCaller) {
    ScriptedPorts serial;
    PcSerialPorts ports(serial);
    serial.failLines = err::DeviceIoError;
    EXPECT_EQ(codeOf([&] { ports.readUartStatus(0x3F8); }), err::DeviceIoError);
    // The same object is used again, so a failed reading must leave nothing behind; with no line
    // on, the word is the idle 0x6000.
    EXPECT_EQ(ports.readUartStatus(0x3F8), 0x6000) << "the next reading goes through";
}

TEST(PcSerialPorts, TestBitTakesTheTopBitForAnyHigherBitNumber) {
    struct Case {
        std::uint16_t word;
        int n;
        bool set;
    };
    // Bit numbers above 15 act as 15: 0x8000 is set at 16 and 99, while 0x7FFF is clear at 40. A
    // negative number is never set, even in 0xFFFF. 0xFFBF has every bit but 6, which shows that
    // the neighbours do not leak in.
    for (auto c : {Case{0x0040, 6, true}, Case{0xFFBF, 6, false}, Case{0x0001, 0, true}, Case{0x4000, 14, true},
                   Case{0x8000, 15, true}, Case{0x8000, 16, true}, Case{0x8000, 99, true}, Case{0x7FFF, 15, false},
                   Case{0x7FFF, 40, false}, Case{0xFFFF, -1, false}})
        EXPECT_EQ(testBit(c.word, c.n), c.set) << std::hex << c.word << " bit " << std::dec << c.n;
}

}  // namespace
}  // namespace zv
