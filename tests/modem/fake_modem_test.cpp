// The fake modem answers as hayes-sim's modem does, on the fake clock: its dial
// results after their delay, incoming calls at their cadence with the caller ID
// between the first two rings, and the serial layer's errors when it vanishes.
#include "fakes/fake_modem.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/error_trap.hpp"
#include "fakes/code_of.hpp"
#include "fakes/fake_clock.hpp"
#include "platform/serial/pc_serial_ports.hpp"

namespace zv {
namespace {

using test::codeOf;
using test::FakeClock;
using test::FakeModem;

// Seconds since midnight, 43200. The clock starts here in each of these tests, so a caller ID
// report sent within the first minute carries TIME = 1200.
constexpr double Noon = 12 * 3600.0;

// Everything the channel holds now.
std::string takeAll(FakeModem& modem) {
    // received() is asked again after each take, until nothing is waiting. The clock stands still
    // meanwhile, so output due later stays out of the result. On a modem that is gone, received()
    // throws and the error passes through to the test.
    std::string got;
    while (modem.received() > 0) got += modem.take();
    return got;
}

// Moves the clock to the modem's next output and takes it; "" when none is coming.
// (A caller ID report of a modem with caller ID off is due, but is nothing.)
std::string nextOutput(FakeClock& clock, FakeModem& modem) {
    // nextArrival() is infinite when nothing is scheduled, which ends the loop. An arrival that
    // brings no bytes sends it round again: with caller ID off, a call ringing at 10 and 13.6 has
    // an empty report due at 11.8, and the result is the ring at 13.6.
    for (double at; std::isfinite(at = modem.nextArrival());) {
        // An arrival already due lies behind the clock; without the clamp the step would be
        // negative.
        clock.advance(std::max(0.0, at - clock.elapsed()));
        if (std::string got = takeAll(modem); !got.empty()) return got;
    }
    return "";
}

// The size check guards the indexing below. A failing ASSERT leaves only this helper, and the
// calling test goes on. The tolerance is there because the times are sums of fractions such as
// 3.6.
void expectTimes(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "at " << i;
}

TEST(FakeModem, AnswersCommandsAtOnceLikeTheSimulator) {
    FakeClock clock(Noon);
    FakeModem modem(clock);
    modem.openChannel("COM1:");
    modem.writeLine("ATZ0");
    EXPECT_EQ(takeAll(modem), "ATZ0\r\r\nOK\r\n") << "echo, then the verbose result";
    modem.writeLine("ATE0V0+VCID=1");
    // V0 already applies to the result of its own line, so the answer is a bare 0 and CR, although
    // the echo still went out.
    EXPECT_EQ(takeAll(modem), "ATE0V0+VCID=1\r0\r") << "the echo is switched off after the line";
    modem.writeLine("ATS0=0");
    EXPECT_EQ(takeAll(modem), "0\r");
    modem.writeLine("AT+VCID?");
    EXPECT_EQ(takeAll(modem), "1\r0\r");
    EXPECT_EQ(modem.heard, "ATZ0\rATE0V0+VCID=1\rATS0=0\rAT+VCID?\r");
    EXPECT_EQ(modem.firstNote("ATS0=0", Noon), Noon) << "each line received is noted with its time";
    // A note that was never made gives -1 as its time.
    EXPECT_EQ(modem.firstNote("ATDT"), -1) << "no dial";
    EXPECT_EQ(clock.elapsed(), Noon) << "no time passes for an answer";
}

// The dialing text is a comma-separated list with one entry for each dial, an outcome and its
// delay in seconds after the @. Without the @, connect takes 5 seconds.
TEST(FakeModem, DialResultsComeAfterTheirDelayOnTheFakeClock) {
    struct Case {
        const char* what;
        std::string dialing;
        std::vector<std::string> results;  // of three dials, numeric codes
        std::vector<double> delays;
    } cases[] = {
        {"connect after the default delay", "connect", {"1\r", "1\r", "1\r"}, {5, 5, 5}},
        {"busy twice, then connect; the last one repeats",
         "busy@0.5,busy@0.5,connect@2",
         {"7\r", "7\r", "1\r"},
         {0.5, 0.5, 2}},
        {"no dialtone", "nodialtone@1", {"6\r", "6\r", "6\r"}, {1, 1, 1}},
        {"a result code number", "10@3", {"10\r", "10\r", "10\r"}, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new clock and modem for each case, so that its list starts at the first entry.
        FakeClock clock(Noon);
        FakeModem modem(clock, c.dialing);
        modem.openChannel("COM1:");
        modem.writeLine("ATE0V0");
        takeAll(modem);
        for (std::size_t i = 0; i < c.results.size(); ++i) {
            // Read anew for each dial, because nextOutput moved the clock. In the busy case the
            // dials go out at 0, 0.5 and 1 second after noon, and the third result comes at 3.
            const double sent = clock.elapsed();
            modem.writeLine("ATDT5551234");
            EXPECT_EQ(takeAll(modem), "") << "nothing until the result";
            EXPECT_NEAR(modem.nextArrival() - sent, c.delays[i], 1e-9);
            EXPECT_EQ(nextOutput(clock, modem), c.results[i]);
        }
    }
}

TEST(FakeModem, ASilentDialNeverAnswersAndDtrPutsTheModemBackOnTheHook) {
    FakeClock clock(Noon);
    FakeModem modem(clock, "silent,connect@1");
    modem.openChannel("COM1:");
    modem.writeLine("ATE0V0");
    takeAll(modem);
    modem.writeLine("ATDT5551234");
    // A silent dial schedules nothing, so waiting for its result with nextOutput would give "" at
    // once. The clock is therefore moved by hand below.
    EXPECT_TRUE(std::isinf(modem.nextArrival()));
    clock.advance(1000);
    EXPECT_EQ(takeAll(modem), "");
    // hangUp moves the clock itself: the note of the drop is stamped at the start, 1000 seconds
    // after noon, and the clock reads 1000.5 on return.
    modem.hangUp(0.5);
    EXPECT_NEAR(clock.elapsed(), Noon + 1000.5, 1e-9) << "DTR stays low for its time";
    EXPECT_NEAR(modem.firstNote("DTR dropped"), Noon + 1000, 1e-9);
    // A dial in progress is ended by closing the channel too: its result never comes.
    modem.writeLine("ATDT5551234");
    modem.closeChannel();
    modem.openChannel("COM1:");
    // The second dial took the connect@1 entry, due after one second. Five seconds go well past
    // that, so silence shows that closing cancelled it.
    clock.advance(5);
    EXPECT_EQ(takeAll(modem), "");
    EXPECT_EQ(modem.opens, 2);
}

TEST(FakeModem, AnIncomingCallRingsAtItsCadenceWithTheCallerIdAfterTheFirstRing) {
    struct Case {
        const char* what;
        std::string init;
        std::string ring;
        std::string callerId;
    } cases[] = {
        {"numeric codes, caller ID off", "ATE0V0", "2\r", ""},
        {"result words", "ATE0", "\r\nRING\r\n", ""},
        {"formatted caller ID", "ATE0V0+VCID=1", "2\r", "NMBR = 5551234\r\nNAME = JOHN DOE\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock(Noon);
        // The last argument is the ring cadence. The call below starts in 10 seconds and rings
        // three times: 10, 13.6 and 17.2.
        FakeModem modem(clock, "connect", 5, 3.6);
        modem.openChannel("COM1:");
        modem.writeLine(c.init);
        takeAll(modem);
        modem.call(10, 3, "5551234", "JOHN DOE");
        std::vector<double> at;
        std::vector<std::string> reports;
        // Ends on the empty string, when no ring or report is left. Each pass records one arrival,
        // with its time counted from noon.
        for (std::string got; !(got = nextOutput(clock, modem)).empty();) {
            at.push_back(clock.elapsed() - Noon);
            reports.push_back(got);
        }
        if (c.callerId.empty()) {
            EXPECT_EQ(reports, (std::vector<std::string>{c.ring, c.ring, c.ring}));
            expectTimes(at, {10, 13.6, 17.2});
        } else {
            // Three rings and one report. The check must stop the test here, since the lines below
            // index both vectors up to 3.
            ASSERT_EQ(reports.size(), 4u);
            EXPECT_EQ(reports[0], c.ring);
            EXPECT_NE(reports[1].find(c.callerId), std::string::npos) << reports[1];
            EXPECT_NE(reports[1].find("DATE = 0115\r\nTIME = 1200\r\n"), std::string::npos) << reports[1];
            // The first ring is at 10 and half of 3.6 is 1.8.
            EXPECT_NEAR(at[1], 11.8, 1e-9) << "half a cadence after the first ring";
            EXPECT_EQ(reports[3], c.ring);
        }
    }
}

TEST(FakeModem, ASecondCallRingsOnlyOnceTheFirstHasFinished) {
    FakeClock clock(Noon);
    FakeModem modem(clock, "connect", 5, 6);
    modem.openChannel("COM1:");
    modem.writeLine("ATE0V0");
    takeAll(modem);
    modem.call(0, 2);
    modem.call(0, 1);
    std::vector<double> at;
    while (!nextOutput(clock, modem).empty()) at.push_back(clock.elapsed() - Noon);
    // Both calls are asked for at once, but the second waits: the first rings at 0 and 6, and the
    // other follows 8.5 seconds after that last ring.
    expectTimes(at, {0, 6, 14.5});
}

TEST(FakeModem, RingsWhileTheChannelIsClosedAreLostButTheRingIndicatorShowsThem) {
    FakeClock clock(Noon);
    FakeModem modem(clock, "connect", 5, 6);
    modem.ringIndicator = true;
    const std::uint16_t base = PcSerialPorts(modem).comBaseAddress(1);
    ASSERT_NE(base, 0);
    modem.call(1, 1);
    clock.advance(1.5);
    // 0x40 is the ring indicator bit of the modem status. It is up half a second after the ring at
    // 1 and down again at 3.5.
    EXPECT_EQ(PcSerialPorts(modem).readUartStatus(base) & 0x40, 0x40);
    clock.advance(2);
    EXPECT_EQ(PcSerialPorts(modem).readUartStatus(base) & 0x40, 0);
    modem.openChannel("COM1:");
    EXPECT_EQ(takeAll(modem), "") << "the RING came while nobody had the channel open";
    // said also keeps output that went out while the channel was closed, so the lost RING can
    // still be checked.
    EXPECT_EQ(modem.said, "\r\nRING\r\n");
}

TEST(FakeModem, AModemThatVanishesGives57UntilItIsBackAndThenOpensAgain) {
    FakeClock clock(Noon);
    FakeModem modem(clock);
    // Taken while the modem is there, because the table gives 0 for the port once it is unplugged.
    const std::uint16_t base = PcSerialPorts(modem).comBaseAddress(1);
    modem.openChannel("COM1:");
    modem.writeLine("ATE0V0");
    takeAll(modem);
    modem.unplug();
    // The first operation after the unplugging finds the loss and gives up the channel. Later ones
    // keep failing with the same code, not with the one for a channel that was never open.
    EXPECT_EQ(codeOf([&] { modem.received(); }), err::DeviceIoError);
    EXPECT_FALSE(modem.channelOpen()) << "the channel is given up";
    EXPECT_EQ(codeOf([&] { modem.received(); }), err::DeviceIoError) << "still gone";
    EXPECT_EQ(codeOf([&] { modem.writeLine("AT"); }), err::DeviceIoError);
    EXPECT_EQ(codeOf([&] { PcSerialPorts(modem).readUartStatus(base); }), err::DeviceIoError);
    EXPECT_EQ(PcSerialPorts(modem).comBaseAddress(1), 0) << "a port that is gone is not in the table";
    modem.plugIn();
    EXPECT_EQ(modem.received(), 0) << "the operation run again opens the device by its name";
    EXPECT_TRUE(modem.channelOpen());
    // One openChannel call and one reopening inside received().
    EXPECT_EQ(modem.opens, 2);
    modem.writeLine("AT");
    EXPECT_EQ(takeAll(modem), "AT\r\r\nOK\r\n") << "freshly powered: echo and words again";

    // Closed by the program meanwhile, a channel that was lost stays closed.
    modem.unplug();
    EXPECT_EQ(codeOf([&] { modem.received(); }), err::DeviceIoError);
    // This close cancels the reopening seen above. The next operation then finds no open channel
    // and gives BadFileNumber, even though the modem is back.
    modem.closeChannel();
    modem.plugIn();
    EXPECT_EQ(codeOf([&] { modem.received(); }), err::BadFileNumber);
    EXPECT_EQ(codeOf([&] { modem.openChannel("COM2:"); }), err::DeviceUnavailable);
}

TEST(FakeModem, ADialThatMakesTheLineVanishLeavesAModemThatIsGone) {
    FakeClock clock(Noon);
    FakeModem modem(clock, "hangup-exit");
    modem.openChannel("COM1:");
    modem.writeLine("ATDT5551234");
    // The dial itself is accepted; the loss shows at the next operation. Opening afterwards fails
    // with another code, DeviceUnavailable, as there is no device to open.
    EXPECT_EQ(codeOf([&] { modem.received(); }), err::DeviceIoError);
    EXPECT_EQ(codeOf([&] { modem.openChannel("COM1:"); }), err::DeviceUnavailable);
}

}  // namespace
}  // namespace zv
