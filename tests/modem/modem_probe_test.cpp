// The modem probe: for every family hayes-sim plays, the initialization string it
// finds names the caller ID command that family takes; what it asks and what it
// never does (dial); a modem that does not answer, or cannot be opened, in seconds.
#include "modem/modem_probe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/error_codes.hpp"
#include "fakes/fake_modem.hpp"
#include "fakes/fake_serial.hpp"

namespace zv::test {
namespace {

using Lines = std::vector<std::string>;

struct Family {
    std::string personality;
    std::string init;         // what the probe finds
    std::string firstAnswer;  // its ATI0 line ("" for none)
};

const std::vector<Family> Families{
    {"standard", "ATE0V0+VCID=1", ""},   {"rockwell", "ATE0V0+VCID=1", "56000"}, {"usr", "ATE0V0#CID=1", "5601"},
    {"zyxel", "ATE0V0S40.2=1", "28642"}, {"elsa", "ATE0V0S153=6", "ISDN TA"},    {"gsm", "ATE0V0+CRC=1;+CLIP=1", "GSM"},
};

TEST(ModemProbe, FindsTheCallerIdCommandOfEveryFamilyAndNeverDials) {
    for (const Family& f : Families) {
        SCOPED_TRACE(f.personality);
        FakeClock clock(12 * 3600.0);
        FakeModem modem(clock);
        modem.playFamily(f.personality);
        const ProbeReport report = probeModem(modem, clock, 1, "COM1:");
        EXPECT_TRUE(report.answered) << report.failure;
        EXPECT_EQ(report.failure, "");
        EXPECT_EQ(report.initString, f.init);
        EXPECT_TRUE(report.initTaken) << "the whole string is taken";
        ASSERT_EQ(report.identity.size(), 5u);
        EXPECT_EQ(report.identity[0].command, "ATI0");
        EXPECT_EQ(report.identity[0].lines.empty() ? "" : report.identity[0].lines[0], f.firstAnswer);
        EXPECT_FALSE(report.numbers);
        EXPECT_TRUE(report.echo) << "a modem just reset echoes";
        EXPECT_FALSE(report.carriesModemLines) << "the simulator is a pseudo-terminal";
        // What the modem heard: questions and caller ID commands, ending with the reset.
        EXPECT_EQ(modem.heard.find("ATD"), std::string::npos) << "never dials";
        EXPECT_TRUE(modem.heard.ends_with("ATZ\r")) << modem.heard;
        EXPECT_NE(modem.heard.find(f.init + "\r"), std::string::npos) << "the string is tried as a whole";
        EXPECT_FALSE(modem.channelOpen()) << "the port is given back";
        const Lines text = probeText(report);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), "MODEM INITIALIZATION: " + f.init);
        // The commands before the one taken were refused, and none after it was tried.
        ASSERT_FALSE(report.callerIdTried.empty());
        for (std::size_t i = 0; i + 1 < report.callerIdTried.size(); ++i)
            EXPECT_FALSE(report.callerIdTried[i].second && report.callerIdTried[i].first != "AT+CLIP=1")
                << report.callerIdTried[i].first;
        EXPECT_TRUE(report.callerIdTried.back().second);
    }
}

TEST(ModemProbe, TellsWhatItFoundLineByLine) {
    FakeClock clock(12 * 3600.0);
    FakeModem modem(clock);
    modem.playFamily("zyxel");
    const Lines text = probeText(probeModem(modem, clock, 1, "COM1:"));
    const Lines want{
        "RESULT CODES: words (OK), echo on as the modem's stored profile has them",
        "ATI0: 28642",
        "ATI3: V 1.20",
        "AT+GMI: (ERROR)",
        "AT+GMM: (ERROR)",
        "AT+GMR: (ERROR)",
    };
    ASSERT_GE(text.size(), want.size() + 2);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(text[i], want[i]);
    EXPECT_EQ(text[6],
              "CALLER ID COMMANDS: AT+VCID=1 ERROR, AT#CID=1 ERROR, AT%CCID=1 ERROR, AT#CC1 ERROR, AT*ID1 "
              "ERROR, AT+CLIP=1 ERROR, ATS40.2=1 OK");
    EXPECT_EQ(text[7], "CALLER ID: ATS40.2=1 (ZyXEL modems, bit 2 of S40)");
    EXPECT_NE(
        std::find(text.begin(), text.end(), "MODEM LINES: none on this device (a pseudo-terminal, a network modem)"),
        text.end());
}

// A modem of its own answers: a stored profile in numbers with echo off, answer
// lines that begin with digits, modem lines that can be read.
TEST(ModemProbe, ReadsAModemThatAnswersInNumbersAndItsModemLines) {
    FakeClock clock(12 * 3600.0);
    FakeSerial serial(clock);
    bool words = false;
    const std::map<std::string, std::string> answers{
        {"ATI0", "56000\r\n"}, {"ATI3", "33600 DATA/FAX\r\n"}, {"AT#CID=1", ""}};
    serial.onLine = [&](const std::string& line) {
        if (line == "ATE0V1") words = true;
        if (line.starts_with("ATE0V0")) words = false;
        const auto known = answers.find(line);
        const bool taken = line == "AT" || line == "ATZ" || line.starts_with("ATE0") || known != answers.end();
        const std::string text = known != answers.end() ? known->second : "";
        serial.reply(text + (words ? (taken ? "OK\r\n" : "ERROR\r\n") : (taken ? "0\r" : "4\r")));
    };
    const ProbeReport report = probeModem(serial, clock, 2, "COM2:");
    ASSERT_TRUE(report.answered) << report.failure;
    EXPECT_TRUE(report.numbers);
    EXPECT_FALSE(report.echo);
    EXPECT_EQ(report.identity[0].lines, Lines{"56000"}) << "an answer that begins with a digit is no result code";
    EXPECT_EQ(report.identity[1].lines, Lines{"33600 DATA/FAX"});
    EXPECT_TRUE(report.identity[2].error);
    EXPECT_EQ(report.initString, "ATE0V0#CID=1");
    EXPECT_TRUE(report.carriesModemLines);
    EXPECT_EQ(report.lines, NoModemLines);
    const Lines text = probeText(report);
    EXPECT_EQ(text[0], "RESULT CODES: numbers (0), echo off as the modem's stored profile has them");
    EXPECT_NE(std::find(text.begin(), text.end(), "MODEM LINES: DSR on, CTS on, DCD off, RI off"), text.end());
    EXPECT_EQ(serial.opened, Lines{"COM2:"});
    EXPECT_EQ(serial.closes, 1);
}

// A modem that gives no answer, or a port that cannot be opened: the reason, in
// less than 10 seconds, and the port given back.
TEST(ModemProbe, GivesUpOnAModemThatSaysNothingWithinSeconds) {
    FakeClock clock(12 * 3600.0);
    FakeSerial serial(clock);
    const double start = clock.monotonic();
    const ProbeReport report = probeModem(serial, clock, 1, "COM1:");
    EXPECT_FALSE(report.answered);
    EXPECT_EQ(report.failure, "the modem gave no answer to AT in 4 seconds (is it on, cabled, and set to this port?)");
    EXPECT_LT(clock.monotonic() - start, 10);
    EXPECT_EQ(serial.sent, "AT\rAT\r") << "asked twice, then nothing more";
    EXPECT_TRUE(probeText(report).empty());
    EXPECT_FALSE(serial.channelOpen());

    FakeSerial held(clock);
    held.failOpen = err::DeviceUnavailable;
    const ProbeReport refused = probeModem(held, clock, 1, "COM1:");
    EXPECT_FALSE(refused.answered);
    EXPECT_EQ(refused.failure, "DEVICE UNAVAILABLE (COM1:: open failed)");
    EXPECT_EQ(held.sent, "");
}

// A modem that vanishes halfway: the probe ends with the failure and gives the
// port back; no initialization string is offered.
TEST(ModemProbe, AModemThatVanishesHalfwayEndsTheProbeWithTheFailure) {
    FakeClock clock(12 * 3600.0);
    FakeSerial serial(clock);
    serial.onLine = [&](const std::string& line) {
        if (line == "ATI3") serial.failReceived = err::DeviceIoError;
        serial.reply("OK\r\n");
    };
    const ProbeReport report = probeModem(serial, clock, 1, "COM1:");
    EXPECT_TRUE(report.answered);
    EXPECT_NE(report.failure.find("receive failed"), std::string::npos) << report.failure;
    EXPECT_EQ(report.initString, "");
    EXPECT_FALSE(serial.channelOpen());
    const Lines text = probeText(report);
    ASSERT_FALSE(text.empty()) << "what was found is told";
    EXPECT_EQ(text[0], "RESULT CODES: words (OK), echo off as the modem's stored profile has them");
    for (const std::string& line : text)
        EXPECT_FALSE(line.starts_with("MODEM INITIALIZATION")) << "no string from a probe that did not finish";
}

// A modem whose answer goes on and on (a line every second, at 300 bit/s or from a
// fault) is listened to while it talks, for five times a command's wait at most,
// and the probe goes on.
TEST(ModemProbe, AnAnswerThatNeverEndsIsCutAfterItsLimit) {
    FakeClock clock(12 * 3600.0);
    FakeSerial serial(clock);
    serial.onLine = [&](const std::string& line) {
        if (line == "ATI0")
            for (int k = 1; k <= 30; ++k) serial.reply("LINE " + std::to_string(k) + "\r\n", k + 0.5);
        else
            serial.reply("OK\r\n");
    };
    const double start = clock.monotonic();
    const ProbeReport report = probeModem(serial, clock, 1, "COM1:");
    ASSERT_TRUE(report.answered) << report.failure;
    ASSERT_FALSE(report.identity.empty());
    EXPECT_EQ(report.identity[0].lines.size(), 9u) << "the lines of its first ten seconds";
    EXPECT_TRUE(report.identity[0].timedOut);
    EXPECT_EQ(report.initString, "ATE0V0+VCID=1") << "and the probe went on";
    EXPECT_LT(clock.monotonic() - start, 60);
}

// At 300 bit/s an answer comes a character at a time, longer than a command's
// wait: the wait is for the modem's silence, so all of it is read.
TEST(ModemProbe, ASlowAnswerIsReadToItsEnd) {
    FakeClock clock(12 * 3600.0);
    FakeSerial serial(clock);
    serial.onLine = [&](const std::string& line) {
        const std::string answer = (line == "ATI3" ? std::string("33600 DATA/FAX VOICE MODEM\r\n") : "") + "OK\r\n";
        for (std::size_t i = 0; i < answer.size(); ++i)
            serial.reply(answer.substr(i, 1), 0.5 + 0.1 * static_cast<double>(i));
    };
    const ProbeReport report = probeModem(serial, clock, 1, "COM1:");
    ASSERT_TRUE(report.answered) << report.failure;
    ASSERT_GE(report.identity.size(), 2u);
    EXPECT_EQ(report.identity[1].lines, Lines{"33600 DATA/FAX VOICE MODEM"});
    EXPECT_FALSE(report.identity[1].timedOut);
    EXPECT_EQ(report.initString, "ATE0V0+VCID=1");
    EXPECT_TRUE(report.initTaken);
}

}  // namespace
}  // namespace zv::test
