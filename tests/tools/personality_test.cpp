// The modem families hayes-sim plays: each answers who it is like its family,
// takes only its own caller ID command, and reports rings and callers its way.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "hayes_modem.hpp"
#include "incoming_calls.hpp"
#include "personality.hpp"

namespace hayes {
namespace {

HayesModem modemOf(const std::string& family) {
    const Personality* p = findPersonality(family);
    if (!p) throw std::invalid_argument(family);
    return HayesModem({}, *p);
}

// Echo off and result words, then the line; what the modem answers to it.
std::string answer(HayesModem& modem, const std::string& line) { return modem.receive(line + "\r", 0); }

// Every caller ID command a program may try, and which family takes which.
TEST(Personality, EachFamilyTakesOnlyItsOwnCallerIdCommand) {
    const std::vector<std::string> commands{"AT+VCID=1", "AT#CID=1",  "AT%CCID=1", "AT#CC1",
                                            "AT*ID1",    "AT+CLIP=1", "AT+CRC=1",  "ATS40.2=1"};
    struct Case {
        std::string family;
        std::vector<std::string> taken;
    } cases[] = {
        {"standard", {"AT+VCID=1", "AT#CID=1"}},
        {"rockwell", {"AT+VCID=1", "AT#CID=1"}},
        {"usr", {"AT#CID=1"}},
        {"zyxel", {"ATS40.2=1"}},
        {"elsa", {}},
        {"gsm", {"AT+CLIP=1", "AT+CRC=1"}},
    };
    for (const Case& c : cases) {
        for (const std::string& command : commands) {
            HayesModem modem = modemOf(c.family);
            answer(modem, "ATE0");
            const bool taken = std::find(c.taken.begin(), c.taken.end(), command) != c.taken.end();
            EXPECT_EQ(answer(modem, command), taken ? "\r\nOK\r\n" : "\r\nERROR\r\n") << c.family << " " << command;
        }
    }
}

TEST(Personality, EachFamilyAnswersWhoItIs) {
    struct Case {
        std::string family, command, answer;
    } cases[] = {
        {"standard", "ATI3", "\r\nOK\r\n"},
        {"standard", "AT+GMI", "\r\nERROR\r\n"},
        {"rockwell", "ATI0", "\r\n56000\r\n\r\nOK\r\n"},
        {"rockwell", "AT+GMR", "\r\nV2.210\r\n\r\nOK\r\n"},
        {"usr", "ATI3", "\r\n56K VOICE FAXMODEM EXT V1.2.23\r\n\r\nOK\r\n"},
        {"zyxel", "ATI0", "\r\n28642\r\n\r\nOK\r\n"},
        {"zyxel", "AT+GMI", "\r\nERROR\r\n"},
        {"elsa", "AT+GMM", "\r\nISDN TA V.34\r\n\r\nOK\r\n"},
        {"gsm", "ATI0", "\r\nGSM\r\n\r\nGSM VOICE MODULE\r\n\r\nREVISION 01.000\r\n\r\nOK\r\n"},
        {"gsm", "ATI3", "\r\nERROR\r\n"},
        {"gsm", "ATV0I0", "GSM\rGSM VOICE MODULE\rREVISION 01.000\r0\r"},
    };
    for (const Case& c : cases) {
        HayesModem modem = modemOf(c.family);
        answer(modem, "ATE0");
        EXPECT_EQ(answer(modem, c.command), c.answer) << c.family << " " << c.command;
    }
}

// A call from 5551234, JOHN DOE, as each family reports it with its caller ID
// switched on by the command that turns it on and numeric result codes: the ring,
// and what comes between the first and the second ring.
TEST(Personality, EachFamilyReportsRingsAndCallersItsWay) {
    std::tm noon{};
    noon.tm_year = 90;
    noon.tm_mon = 0;
    noon.tm_mday = 15;
    noon.tm_hour = 12;
    noon.tm_min = 5;
    noon.tm_isdst = -1;
    const std::time_t wall = std::mktime(&noon);
    struct Case {
        std::string family, init, ring, between;
    } cases[] = {
        {"standard", "ATE0V0+VCID=1", "2\r", "\r\nDATE = 0115\r\nTIME = 1205\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n"},
        {"rockwell", "ATE0V0#CID=1", "2\r", "\r\nDATE = 0115\r\nTIME = 1205\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n"},
        {"usr", "ATE0V0#CID=1", "2\r", "\r\nDATE = 0115\r\nTIME = 1205\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n"},
        {"zyxel", "ATE0V0S40.2=1", "2\r",
         "\r\nTIME: 01-15 12:05\r\nCALLER NUMBER: 5551234\r\nCALLER NAME: JOHN DOE\r\n"},
        {"elsa", "ATE0V0S153=6", "RING;5551234;4711\r\n", ""},
        {"gsm", "ATE0V0+CRC=1;+CLIP=1", "+CRING: VOICE\r\n+CLIP: \"5551234\",129,,,,0\r\n", ""},
        {"gsm", "ATE0V1+CLIP=1", "\r\nRING\r\n\r\n+CLIP: \"5551234\",129,,,,0\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family + " " + c.init);
        HayesModem modem = modemOf(c.family);
        const std::string taken = answer(modem, c.init);
        ASSERT_TRUE(taken.ends_with(c.init + "\r0\r") || taken.ends_with("\r\nOK\r\n"))
            << testing::PrintToString(taken);
        EXPECT_EQ(modem.ringReport("5551234"), c.ring);
        EXPECT_EQ(modem.callerReport("5551234", "JOHN DOE", wall), c.between);
        // Reset switches caller ID off: plain rings, nothing between them.
        answer(modem, "ATZ");
        answer(modem, "ATE0V0");
        EXPECT_EQ(modem.callerIdMode(), 0);
        EXPECT_EQ(modem.ringReport("5551234"), "2\r");
        EXPECT_EQ(modem.callerReport("5551234", "JOHN DOE", wall), "");
    }
}

TEST(Personality, WithheldAndUnknownCallersAreReportedInTheFamilysWords) {
    HayesModem zyxel = modemOf("zyxel");
    answer(zyxel, "ATE0V0S40.2=1");
    const std::string lines = zyxel.callerReport("P", "O", 0);
    EXPECT_NE(lines.find("REASON FOR NO CALLER NUMBER: P\r\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("REASON FOR NO CALLER NAME: O\r\n"), std::string::npos) << lines;
    HayesModem gsm = modemOf("gsm");
    answer(gsm, "ATE0V0+CLIP=1");
    EXPECT_EQ(gsm.ringReport("P"), "2\r+CLIP: \"\",128,,,,1\r\n");
    EXPECT_EQ(gsm.ringReport("+445551234"), "2\r+CLIP: \"+445551234\",145,,,,0\r\n");
    HayesModem elsa = modemOf("elsa");
    answer(elsa, "ATE0V0S153=6");
    EXPECT_EQ(elsa.ringReport("P"), "2\r") << "a withheld number is a plain ring";
}

// S registers: bit syntax only where the family has it; the register that switches
// caller ID on reads back.
TEST(Personality, RegistersAreSetAndReadLikeTheFamilys) {
    HayesModem zyxel = modemOf("zyxel");
    answer(zyxel, "ATE0");
    EXPECT_EQ(answer(zyxel, "ATS40.2=1S40?"), "\r\n004\r\n\r\nOK\r\n");
    EXPECT_EQ(answer(zyxel, "ATS40.9=1"), "\r\nERROR\r\n") << "no ninth bit";
    EXPECT_EQ(answer(zyxel, "ATS40.2=2"), "\r\nERROR\r\n") << "a bit is 0 or 1";
    EXPECT_EQ(answer(zyxel, "ATS40.2=0"), "\r\nOK\r\n");
    EXPECT_EQ(zyxel.callerIdMode(), 0);
    HayesModem elsa = modemOf("elsa");
    answer(elsa, "ATE0");
    EXPECT_EQ(answer(elsa, "ATS153=5"), "\r\nOK\r\n");
    EXPECT_EQ(elsa.callerIdMode(), 0) << "only 6 gives the numbers with the ring";
    EXPECT_EQ(answer(elsa, "ATS153=6S153?"), "\r\n006\r\n\r\nOK\r\n");
    EXPECT_EQ(elsa.callerIdMode(), 1);
}

// The rings a scheduled call reports are counted, whatever the family's form.
TEST(Personality, IncomingCallsCountTheRingsOfEveryForm) {
    for (const Personality& p : personalities()) {
        HayesModem modem({}, p);
        IncomingCalls calls(1);
        IncomingCall call;
        call.rings = 3;
        call.number = "5551234";
        calls.place(call, 0);
        int rings = 0;
        calls.due(10, modem, 0, &rings);
        EXPECT_EQ(rings, 3) << p.name;
    }
}

}  // namespace
}  // namespace hayes
