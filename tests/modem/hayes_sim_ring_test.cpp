// Incoming calls on the simulated Hayes modem: rings at their cadence, RING or 2 as
// the result codes are set, the caller ID block between the first and second ring,
// calls from the command line's schedule and from the control FIFO; and the
// parser reading it all back.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/test_program.hpp"
#include "modem/unsolicited.hpp"
#include "notify/hayes_sim_process.hpp"
#include "platform/serial/posix_serial.hpp"

namespace zv::test {
namespace {

using Kind = UnsolicitedEvent::Kind;

// Each test starts its own simulator, passes it to open(), sets the modem up with say() and then
// hears the call with listen(). Both read the same port, so a byte taken by say() never reaches
// the parser.
class HayesSimRingTest : public ::testing::Test {
protected:
    WorkFolder folder;
    std::string com1;
    // Members are built in the order they are declared, so folder and com1 must stay above serial,
    // which uses both. com1 is still empty here; open() fills it before it opens the channel.
    PosixSerial serial{simulatorOnCom1(com1), (folder.path() / "sys").string()};
    UnsolicitedParser parser;
    std::vector<UnsolicitedEvent> events;

    void open(const HayesSim& sim) {
        com1 = sim.path();
        serial.openChannel("COM1:");
    }
    // Sends a command line and waits for its answer of `want` characters.
    std::string say(const std::string& line, std::size_t want) {
        serial.writeLine(line);
        std::string got;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        // Too short an answer costs the full second and is returned as it is, for the caller to
        // compare. The inner loop takes all that has arrived, so the result can also be longer
        // than asked.
        while (got.size() < want && std::chrono::steady_clock::now() < until) {
            while (serial.received() > 0) got += serial.take();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return got;
    }
    // Feeds what the modem sends to the parser until `rings` rings came (or 5 s
    // passed); returns the bytes.
    std::string listen(int rings) {
        std::string got;
        int seen = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The count starts at 0 on each call, while events and the parser's own state carry on
        // from earlier ones. Listening stops at the last ring asked for, so a caller ID block is
        // heard only if at least two rings are.
        while (seen < rings && std::chrono::steady_clock::now() < until) {
            std::string burst;
            while (serial.received() > 0) burst += serial.take();
            for (auto& e : parser.feed(burst)) {
                seen += e.kind == Kind::Ring;
                events.push_back(e);
            }
            got += burst;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return got;
    }
    std::vector<Kind> kinds() const {
        std::vector<Kind> k;
        for (auto& e : events) k.push_back(e.kind);
        return k;
    }
    // Seconds from the simulator's start of each RING or 2 it sent.
    std::vector<double> ringTimes() const {
        // The simulator's own times are used because arrival times here would include the polling
        // delay.
        std::ifstream in(folder.path() / "hayes-sim.transcript");
        std::vector<double> times;
        std::string line;
        while (std::getline(in, line)) {
            // The transcript writes CR and LF as backslash escapes, so a ring is one word without
            // blanks and >> reads it whole.
            std::istringstream fields(line);
            double when;
            char dir;
            std::string bytes;
            if (fields >> when >> dir >> bytes && dir == '>' && (bytes == "\\r\\nRING\\r\\n" || bytes == "2\\r"))
                times.push_back(when);
        }
        return times;
    }
};

TEST_F(HayesSimRingTest, TakesTheCallerIdCommandsAndResetSwitchesCallerIdOff) {
    HayesSim sim({}, folder.path());
    open(sim);
    // The command that switches the echo off is itself still echoed: 7 characters of ATE0V0 and
    // CR, then 0 and CR, make 9.
    say("ATE0V0", 9);
    struct Exchange {
        const char* send;
        const char* answer;
    };
    // The order matters, as each query reads back what the line before it set. A query gives its
    // value and then the result code; 4 answers a value outside 0-2, a command without its = or ?,
    // and commands the modem does not know.
    const std::vector<Exchange> talk{
        {"AT+VCID=1", "0\r"},        {"AT+VCID?", "1\r0\r"},       {"AT#CID=2", "0\r"}, {"AT#CID?", "2\r0\r"},
        {"AT+VCID=?", "(0-2)\r0\r"}, {"AT#CID=3", "4\r"},          {"AT+VCID", "4\r"},  {"AT+FCLASS=0", "4\r"},
        {"AT#VCID=1", "4\r"},        {"ATE0V0+VCID=1S0=0", "0\r"},
    };
    for (const Exchange& e : talk) EXPECT_EQ(say(e.send, std::string(e.answer).size()), e.answer) << e.send;
    say("ATZ", 6);
    // The length shows that echo and word results are back as well: 9 characters of echo, 5 for
    // the value and 6 for OK make 20.
    EXPECT_EQ(say("AT+VCID?", 20), "AT+VCID?\r\r\n0\r\n\r\nOK\r\n") << "reset switched caller ID off";
}

TEST_F(HayesSimRingTest, AScheduledCallRingsAtItsCadenceInNumericCodes) {
    // The call is 3 rings from 0.3 s on. That delay has to cover open() and say(), or say() would
    // swallow the first ring.
    HayesSim sim({"--call", "0.3:3", "--cadence", "0.1"}, folder.path());
    open(sim);
    EXPECT_EQ(say("ATE0V0+VCID=1", 16), "ATE0V0+VCID=1\r0\r");
    EXPECT_EQ(listen(3), "2\r2\r2\r") << "no caller ID for a call without number and name";
    EXPECT_EQ(parser.rings(), 3);
    const std::vector<double> at = ringTimes();
    ASSERT_EQ(at.size(), 3u);
    // The rings are due at 0.3, 0.4 and 0.5 s. Only being early is an error, with 1 ms of slack,
    // since a busy machine may send them late.
    for (int i = 0; i < 3; ++i) EXPECT_GE(at[i], 0.3 + 0.1 * i - 0.001) << "ring " << i + 1 << " came early";
}

TEST_F(HayesSimRingTest, CallerIdComesBetweenTheFirstAndTheSecondRing) {
    HayesSim sim({"--call", "0.2:3:5551234:JOHN DOE", "--cadence", "0.2"}, folder.path());
    open(sim);
    say("ATE0+VCID=1", 18);
    const std::string heard = listen(3);
    // The four Caller events go with the four fields checked below: number, name, date and time.
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::Ring, Kind::Caller, Kind::Caller, Kind::Caller, Kind::Caller,
                                          Kind::Ring, Kind::Ring}))
        << heard;
    EXPECT_EQ(heard.compare(0, 8, "\r\nRING\r\n"), 0) << heard;
    EXPECT_NE(heard.find("\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n"), std::string::npos) << heard;
    EXPECT_EQ(parser.caller().number, "5551234");
    EXPECT_EQ(parser.caller().name, "JOHN DOE");
    EXPECT_EQ(parser.caller().date.size(), 4u);
    EXPECT_EQ(parser.caller().time.size(), 4u);
}

TEST_F(HayesSimRingTest, UnformattedCallerIdIsAnMdmfPacketTheParserReads) {
    // P and O stand in the places of number and name, and the parser gives them back as PRIVATE
    // and OUT OF AREA.
    HayesSim sim({"--call", "0.1:2:P:O", "--cadence", "0.1"}, folder.path());
    open(sim);
    say("ATE0V0#CID=2", 15);
    const std::string heard = listen(2);
    EXPECT_EQ(parser.rings(), 2) << heard;
    EXPECT_EQ(parser.caller().number, "PRIVATE") << heard;
    EXPECT_EQ(parser.caller().name, "OUT OF AREA") << heard;
    EXPECT_EQ(parser.caller().date.size(), 4u) << heard;
}

TEST_F(HayesSimRingTest, TheControlFifoPlacesACallAndSkipsLinesItDoesNotKnow) {
    const std::string fifo = (folder.path() / "control").string();
    HayesSim sim({"--control", fifo, "--cadence", "0.1"}, folder.path());
    open(sim);
    say("ATE0V0+VCID=1", 16);
    // Without O_NONBLOCK this open would hang if the simulator were not reading the FIFO; with it,
    // the open fails and the test ends at the assertion.
    int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(w, 0);
    // The first two lines must place no call, the second because it asks for 0 rings. In the third
    // the name is all that follows the number, blanks included.
    const std::string lines = "nonsense\ncall 0\ncall 2 5551234 JOHN Q DOE\n";
    ASSERT_EQ(::write(w, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(w);
    listen(2);
    EXPECT_EQ(parser.rings(), 2);
    // Date and time depend on when the test runs, so the parser's own values are put in and only
    // number and name are really compared.
    EXPECT_EQ(parser.caller(), (CallerId{"5551234", "JOHN Q DOE", parser.caller().date, parser.caller().time}));
    // The simulator has to end first, as it removes the FIFO on its way out.
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(fifo)) << "the FIFO it made is removed at the end";
}

TEST_F(HayesSimRingTest, RefusesACallScheduleItCannotRing) {
    // In order: no ring count, no rings, a negative time, too many rings, a time that is no
    // number, an option without its value, and a cadence of zero or less.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{{"--call", "5"},
                                                                              {"--call", "5:0"},
                                                                              {"--call", "-1:3"},
                                                                              {"--call", "5:101"},
                                                                              {"--call", "x:3:5551234"},
                                                                              {"--call"},
                                                                              {"--cadence", "0"},
                                                                              {"--cadence", "-2"}}) {
        EXPECT_THROW(HayesSim(bad, folder.path()), std::runtime_error) << bad[0] << " " << bad.back();
    }
}

}  // namespace
}  // namespace zv::test
