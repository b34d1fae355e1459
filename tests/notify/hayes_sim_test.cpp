// The simulated Hayes modem answers like one: echo, verbose and numeric result
// codes, reset, scripted dial outcomes, its link and its transcript.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/test_program.hpp"
#include "hayes_sim_process.hpp"
#include "platform/serial/posix_serial.hpp"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

class HayesSimTest : public ::testing::Test {
protected:
    WorkFolder folder;
    std::string com1;
    // The lookup keeps a reference to com1 and reads it when a port is opened, so com1 is declared
    // first, and a test may set the path after this member is built.
    PosixSerial serial{simulatorOnCom1(com1), (folder.path() / "sys").string()};

    void open(const HayesSim& sim) {
        com1 = sim.path();
        serial.openChannel("COM1:");
    }
    // Sends a line and collects the answer until `want` characters came (or a second passed).
    // With nothing wanted, listens a tenth of a second for anything unexpected.
    std::string say(const std::string& line, std::size_t want) {
        serial.writeLine(line);
        // Asking for one character lets a stray byte end the wait early; silence costs the full
        // 100 milliseconds and gives an empty string.
        return want ? collect(want) : collect(1, 100);
    }
    // Returns what has come when the time is up, so a short answer shows in the caller's
    // comparison instead of hanging the test. The inner loop drains all that is waiting, so the
    // result can be longer than `want`, and surplus bytes then fail the comparison too.
    std::string collect(std::size_t want, int milliseconds = 1000) {
        std::string got;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (got.size() < want && std::chrono::steady_clock::now() < until) {
            while (serial.received() > 0) got += serial.take();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return got;
    }
};

TEST_F(HayesSimTest, AnswersCommandsLikeAHayesModem) {
    HayesSim sim({}, folder.path());
    open(sim);
    struct Exchange {
        const char* send;
        const char* answer;
    };
    // One modem hears these lines in order, so each row depends on the settings left by those
    // before it. ATZ0, for example, arrives with echo off and is not echoed, yet its OK already
    // comes in words because the reset is done before the answer.
    const std::vector<Exchange> talk{
        {"AT", "AT\r\r\nOK\r\n"},  // echo on, words after power-up
        {"ATV0", "ATV0\r0\r"},     // numeric codes
        {"", "\r"},                // a blank line: echoed, no answer
        {"at e0", "at e0\r0\r"},   // the echo goes off after this line
        {"AT", "0\r"},
        {"ATQ0X4M1L2S0=0&C1", "0\r"},  // settings are taken as given
        {"ATS0?", "000\r0\r"},
        {"HELLO", ""},           // no attention characters: ignored
        {"AT!", "4\r"},          // ERROR
        {"ATZ0", "\r\nOK\r\n"},  // reset: words again, echo back on
        {"AT", "AT\r\r\nOK\r\n"},
        {"ATE1V1Z", "ATE1V1Z\r\r\nOK\r\n"},
    };
    for (const Exchange& e : talk) {
        std::string want = e.answer;
        EXPECT_EQ(say(e.send, want.size()), want) << e.send;
    }
}

TEST_F(HayesSimTest, DialOutcomesFollowTheScriptAndTheLastOneRepeats) {
    HayesSim sim({"--dial", "busy,nodialtone@0.01,5,noanswer,connect2400", "--delay", "0.02"}, folder.path());
    open(sim);
    say("ATE0V0", 2);
    // Five outcomes are scripted and six calls made: busy 7, nodialtone 6, the bare 5 as itself,
    // noanswer 8, connect2400 10, then 10 again from the last entry.
    for (std::string code : {"7\r", "6\r", "5\r", "8\r", "10\r", "10\r"})
        EXPECT_EQ(say("ATDT5551234", code.size()), code);
    EXPECT_EQ(say("ATDT5551234;", 2), "0\r") << "a dial ending in ; goes back to command mode";
    // The answer to ATV1 is already in words, six characters with the line ends. They are read
    // here so that they do not land in front of the CONNECT.
    say("ATV1", 6);
    EXPECT_EQ(say("ATDT5551234", 16), "\r\nCONNECT 2400\r\n");
}

TEST_F(HayesSimTest, AnyCharacterWhileDialingAbortsTheCall) {
    HayesSim sim({"--dial", "silent"}, folder.path());
    open(sim);
    say("ATE0V0", 2);
    EXPECT_EQ(say("ATDT5551234", 0), "") << "a silent line never answers";
    // An empty line sends just a carriage return, and that one character is enough to end the
    // dial.
    EXPECT_EQ(say("", 2), "3\r") << "NO CARRIER";
}

TEST_F(HayesSimTest, StaysUpWhileTheProgramOpensAndClosesTheLineAgainAndAgain) {
    HayesSim sim({}, folder.path());
    com1 = sim.path();
    for (int i = 0; i < 20; ++i) {
        serial.openChannel("COM1:");
        // The reset leaves echo and words on, so every round expects the same ten characters: four
        // of echo and six of OK.
        ASSERT_EQ(say("ATZ", 10), "ATZ\r\r\nOK\r\n") << "round " << i;
        serial.closeChannel();
    }
}

TEST_F(HayesSimTest, KeepsATimeStampedTranscript) {
    HayesSim sim({"--dial", "busy", "--delay", "0"}, folder.path());
    open(sim);
    say("ATE0V0", 2);
    say("ATDT5551234", 2);
    serial.closeChannel();
    // The simulator is ended before its transcript is read, so nothing is still being added to the
    // file.
    sim.stop();
    EXPECT_EQ(sim.transcript('<'), "ATE0V0\rATDT5551234\r");
    // ATE0V0 is itself echoed, since echo was still on when it came; the dial line is not, and
    // just its 7 for busy follows.
    EXPECT_EQ(sim.transcript('>'), "ATE0V0\r0\r7\r");
    std::ifstream in(folder.path() / "hayes-sim.transcript");
    std::string first;
    std::getline(in, first);
    // Neither starting value passes the checks below, so an empty first line, which leaves both
    // untouched, fails the test.
    double when = -1;
    char dir = 0;
    std::istringstream(first) >> when >> dir;
    EXPECT_GE(when, 0);
    EXPECT_EQ(dir, '<');
}

TEST_F(HayesSimTest, LinksItsLineAndRemovesTheLinkWhenItEnds) {
    const fs::path link = folder.path() / "zmodem";
    {
        HayesSim sim({"--link", link.string()}, folder.path());
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link).string(), sim.path());
        // Opening through the link, not the device path, shows that the link leads to a working
        // line.
        com1 = link.string();
        serial.openChannel("COM1:");
        EXPECT_EQ(say("AT", 9), "AT\r\r\nOK\r\n");
        serial.closeChannel();
        // HayesSim::stop gives -1 for a status of 128 or more, so 0 means the simulator handled
        // the signal and exited by itself.
        EXPECT_EQ(sim.stop(), 0) << "a clean exit on SIGTERM";
    }
    // symlink_status looks at the link itself. A plain exists(link) follows it and would be false
    // for a link left dangling, hiding a failed removal.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(HayesSimTest, HangUpExitMakesTheLineVanish) {
    HayesSim sim({"--dial", "hangup-exit"}, folder.path());
    open(sim);
    say("ATE0V0", 2);
    // Written directly, not with say, whose polling would call received() on a line that is about
    // to vanish and throw before the last check.
    serial.writeLine("ATDT5551234");
    // Waits up to 200 times 5 milliseconds, about a second, for the process to end.
    for (int i = 0; i < 200 && !sim.ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(sim.ended());
    EXPECT_THROW(serial.received(), PlatformError);
}

}  // namespace
}  // namespace zv::test
