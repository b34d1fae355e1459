#include "dialer/dialer_call.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "fakes/fake_trap.hpp"
#include "fakes/story.hpp"
#include "fakes/test_program.hpp"
#include "log/date_key.hpp"

namespace zv {
namespace {

using test::TestProgram;

const std::string CtrlC = "\x03";

struct DialerCallTest : ::testing::Test {
    TestProgram p;
    DerivedSettings derived;
    DialerEntry mom{"MOM", "555-1234", ""};
    // Read when the dial command arrives, not when SetUp runs, so a test can set it at any time
    // before placeCall.
    std::string dialReply = "0\r\n";

    void SetUp() override {
        derived.comPort = 1;
        derived.comDevice = "COM1:";
        derived.initString = "ATV0";
        derived.dialPrefix = "ATDT";
        derived.logFileName = "CALLS.LOG";
        p.serial.onLine = [this](const std::string& line) {
            // The dial test has to come first, because a line with ATD also begins with AT and
            // would otherwise get the quick 0 meant for the setup commands.
            if (line.rfind("ATD", 0) == 0)
                p.serial.reply(dialReply, 2.0);
            else if (line.rfind("AT", 0) == 0)
                p.serial.reply("0\r\n", 0.2);
        };
    }
    std::string log() { return p.folder.read("CALLS.LOG"); }
};

// The log line has fixed columns: the name from 0, the number from 30, the date from 52, the time
// from 62 and the length of the call from 72, with two blanks before the time and before the
// length.
TEST_F(DialerCallTest, AVoiceCallIsDialledHandedToThePhoneAndLogged) {
    p.keyboard.at(20, "x");  // picked up
    p.keyboard.at(80, " ");  // the call is over a minute later
    EXPECT_TRUE(placeCall(p.sys, derived, mom));

    // The hyphen is dropped from the number, the semicolon keeps the modem in command mode after
    // dialling, and ATH0 then takes the modem off the line.
    EXPECT_EQ(p.serial.sent, "ATZ0\r\rATV0\r\rATDT5551234;\rATH0\r");
    const std::string line = log();
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    const std::string text = line.substr(0, line.size() - 2);
    EXPECT_EQ(text.substr(0, 30), "MOM" + std::string(27, ' '));
    EXPECT_EQ(text.substr(30, 22), "555-1234" + std::string(14, ' '));
    EXPECT_EQ(text.substr(52, 8), "01-15-90");
    EXPECT_EQ(text.substr(60, 2), "  ");
    EXPECT_EQ(text.substr(62, 3), "12:");
    EXPECT_EQ(text.substr(70, 2), "  ");
    // Picked up at 20 s and ended at 80 s, so the call lasted 60 s; the dialling before it is not
    // counted.
    EXPECT_EQ(text.substr(72), "01:00");
    EXPECT_EQ(dateKey(text), "9001-15") << "the purge reads the call's date";
    EXPECT_EQ(p.serial.opened, std::vector<std::string>{"COM1:"});
}

// The cases stop the call at different stages. The key at 30 s closes the failure notice, and the
// one at 200 s has to lie beyond the 90 seconds the modem is given.
TEST_F(DialerCallTest, FailedDialsAndCtrlCWriteNoLogLine) {
    struct Case {
        const char* name;
        std::string reply;
        std::vector<std::pair<double, std::string>> keys;
        std::string shown;
    } cases[] = {
        {"no dial tone", "6\r\n", {{30, "x"}}, "THE CALL WAS NOT PLACED: NO DIALTONE"},
        {"busy", "7\r\n", {{30, "x"}}, "THE CALL WAS NOT PLACED: BUSY"},
        {"error", "4\r\n", {{30, "x"}}, "THE CALL WAS NOT PLACED: ERROR"},
        {"no answer at all", "", {{200, "x"}}, "THE CALL WAS NOT PLACED: THE MODEM GAVE NO ANSWER IN 90 SECONDS"},
        {"Ctrl-C while dialling", "", {{7, CtrlC}}, ""},
        {"Ctrl-C instead of picking up", "0\r\n", {{20, CtrlC}}, ""},
        {"Ctrl-C during the call", "0\r\n", {{20, "x"}, {30, CtrlC}}, ""},
    };
    for (const Case& c : cases) {
        TestProgram fresh;
        std::swap(p.serial.onLine, fresh.serial.onLine);
        // The swap has just moved p's handler into fresh, so SetUp installs a new one in the p
        // that the call uses.
        DialerCallTest::SetUp();
        dialReply = c.reply;
        for (auto& [delay, k] : c.keys) p.keyboard.at(delay, k);
        EXPECT_FALSE(placeCall(p.sys, derived, mom)) << c.name;
        EXPECT_FALSE(std::filesystem::exists("CALLS.LOG")) << c.name;
        EXPECT_EQ(p.serial.sent.substr(p.serial.sent.size() - 5), "ATH0\r") << c.name << ": the modem leaves the line";
        if (!c.shown.empty()) {
            bool found = false;
            for (int r = 1; r <= 25; ++r) found |= p.screen.rowText(r).rfind(c.shown, 0) == 0;
            EXPECT_TRUE(found) << c.name;
        }
        // Without this the ATH0 of an earlier case could pass for the hang-up of the next one.
        p.serial.sent.clear();
    }
}

TEST_F(DialerCallTest, CtrlCWhileTheModemIsResetDialsNothing) {
    p.keyboard.at(0.5, "x");  // thrown away
    p.keyboard.at(2, CtrlC);  // while the modem takes ATZ0 and the initialization
    EXPECT_FALSE(placeCall(p.sys, derived, mom));
    EXPECT_EQ(p.serial.sent, "ATZ0\r\rATV0\r\rATH0\r");
    EXPECT_FALSE(std::filesystem::exists("CALLS.LOG"));
    EXPECT_TRUE(p.keyboard.empty());
}

TEST_F(DialerCallTest, AResultHiddenBehindTheEchoStillCounts) {
    // The modem repeats the command before it answers, so the 0 comes on a line of its own after
    // the echoed number and has to be found there.
    dialReply = "ATDT5551234;\r\r\n0\r\n";
    p.keyboard.at(20, "x");
    p.keyboard.at(25, "x");
    EXPECT_TRUE(placeCall(p.sys, derived, mom));
    EXPECT_NE(log().find("00:05"), std::string::npos);
}

TEST_F(DialerCallTest, AnEchoArrivingACharacterAtATimeIsNeverTakenForAResult) {
    // At 300 bit/s the echo of the dial command comes in a character at a time, so
    // the digits of the number arrive on their own; only the "0" at the end of the
    // dialling says the number is dialled.
    for (const std::string number : {"5551234", "7771234", "3331234", "0001234", "6661234", "4441234", "1231234"}) {
        SCOPED_TRACE(number);
        p.serial.onLine = [this](const std::string& line) {
            if (line.rfind("ATD", 0) == 0) {
                const std::string echo = line + "\r";
                for (std::size_t i = 0; i < echo.size(); ++i)
                    p.serial.reply(echo.substr(i, 1), 0.033 * static_cast<double>(i + 1));
                p.serial.reply("0\r", 20.0);
            } else if (line.rfind("AT", 0) == 0) {
                p.serial.reply("0\r\n", 0.2);
            }
        };
        p.keyboard.at(10, "x");  // while the modem dials: thrown away
        p.keyboard.at(30, "x");  // picked up, after the dialling ended at about 26 s
        p.keyboard.at(40, " ");  // the call is over
        const DialerEntry entry{"FRIEND", number, ""};
        EXPECT_TRUE(placeCall(p.sys, derived, entry));
        const std::string dialled = "ATDT" + number + ";\rATH0\r";
        ASSERT_GE(p.serial.sent.size(), dialled.size());
        EXPECT_EQ(p.serial.sent.substr(p.serial.sent.size() - dialled.size()), dialled);
        const std::string line = log();
        ASSERT_GE(line.size(), 77u);
        EXPECT_EQ(line.substr(72), "00:10\r\n");
        std::filesystem::remove("CALLS.LOG");
        p.serial.sent.clear();
    }
}

// The dial's result is one wait that the modem's answer ends; the call timer wakes
// once a second, as its MM:SS goes on.
TEST_F(DialerCallTest, TheDialWaitsForTheModemAndTheCallTimerForTheNextSecond) {
    struct Wait {
        double at, limit;
        bool onModem;
        std::string timer;
    };
    std::vector<Wait> waits;
    p.keyboard.onWait = [&](double limit) {
        const auto& sources = p.keyboard.lastSources();
        std::string timer;
        for (int r = 1; r <= 25; ++r)
            if (p.screen.rowText(r).rfind("CALL IN PROGRESS", 0) == 0) timer = p.screen.rowText(r).substr(18, 5);
        waits.push_back({p.clock.elapsed(), limit,
                         std::find(sources.begin(), sources.end(), test::FakeSerial::ChannelFd) != sources.end(),
                         timer});
    };
    p.keyboard.at(20, "x");  // picked up
    p.keyboard.at(80, " ");  // the call is over a minute later
    EXPECT_TRUE(placeCall(p.sys, derived, mom));
    EXPECT_NE(log().find("01:00"), std::string::npos);

    std::vector<Wait> dial, call;  // the waits before the call, and during it
    for (const Wait& w : waits) (w.timer.empty() ? dial : call).push_back(w);
    ASSERT_EQ(dial.size(), 2u) << "the dial's result, then picking up";
    EXPECT_TRUE(dial[0].onModem) << "the modem's answer ends the wait for it";
    EXPECT_NEAR(dial[0].limit, 90, 0.5);
    ASSERT_GE(call.size(), 60u);
    EXPECT_LE(call.size(), 61u) << "one wait a second";
    for (std::size_t i = 0; i < call.size(); ++i) {
        const double end = call[i].at + call[i].limit;
        EXPECT_NEAR(end, std::round(end), 0.005) << "wait " << i << " ends on a whole second";
        EXPECT_FALSE(call[i].onModem);
        if (i > 0) {
            EXPECT_NE(call[i].timer, call[i - 1].timer) << "wait " << i << ": each shows the next second";
        }
    }
    EXPECT_EQ(call.front().timer, "00:00");
    EXPECT_EQ(call.back().timer, "00:59");
}

// The call's time is one row below the prompt to pick up, written over in place
// each second in the highlight colour; nothing of it runs on into the rows below.
TEST_F(DialerCallTest, TheCallTimeStaysOnItsRowInTheHighlightColour) {
    p.keyboard.at(20, "x");  // picked up
    p.keyboard.at(30, " ");  // the call is over ten seconds later
    EXPECT_TRUE(placeCall(p.sys, derived, mom));

    std::vector<int> pickUp, timer;
    for (int r = 1; r <= TextScreen::Rows; ++r) {
        if (p.screen.rowText(r).find("PICK UP THE PHONE") != std::string::npos) pickUp.push_back(r);
        if (p.screen.rowText(r).find("CALL IN PROGRESS") != std::string::npos) timer.push_back(r);
    }
    ASSERT_EQ(pickUp.size(), 1u);
    ASSERT_EQ(timer, std::vector<int>{pickUp[0] + 1}) << "ten seconds drawn on one row";
    const int row = timer[0];
    EXPECT_EQ(p.screen.rowText(row, 1, 21), "CALL IN PROGRESS  00:");
    EXPECT_EQ(p.screen.rowText(row, 24, 60), "  PRESS ANY KEY WHEN THE CALL IS OVER");
    EXPECT_EQ(p.screen.rowText(row, 61), std::string(TextScreen::Cols - 60, ' '));
    EXPECT_EQ(p.screen.rowText(row + 1), std::string(TextScreen::Cols, ' '));
    for (int col : {1, 23, 60}) {
        EXPECT_EQ(p.screen.cell(row, col).fg, colour::Highlight.fg) << "column " << col;
        EXPECT_EQ(p.screen.cell(row, col).bg, colour::Highlight.bg) << "column " << col;
    }
    // What is drawn next (the error screen, when the log line cannot be written) is
    // not drawn in the highlight.
    EXPECT_EQ(p.screen.foreground(), colour::Normal.fg);
    EXPECT_EQ(p.screen.background(), colour::Normal.bg);
}

// The call's screen from the top: who is dialled and how to cancel, the modem's
// answers as they come, then, after a blank row, what came of the dial.
TEST_F(DialerCallTest, TheScreenSaysWhoIsDialledAndHowToCancelThenWhatCameOfTheDial) {
    struct Case {
        const char* name;
        std::string reply;
        const char* outcome;  // the row after the blank one
        const char* next;     // and the row under it
    } cases[] = {
        {"busy", "7\r\n", "THE CALL WAS NOT PLACED: BUSY", "Press any key to continue..."},
        {"dialled", "0\r\n", "PICK UP THE PHONE, THEN PRESS ANY KEY", "CALL IN PROGRESS  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestProgram fresh;
        std::swap(p.serial.onLine, fresh.serial.onLine);
        DialerCallTest::SetUp();
        dialReply = c.reply;
        p.keyboard.at(30, "x");
        p.keyboard.at(40, " ");
        placeCall(p.sys, derived, mom);

        EXPECT_EQ(p.screen.rowText(1, 1, 15), "DIALING MOM... ");
        EXPECT_EQ(p.screen.cell(1, 1).fg, colour::Highlight.fg);
        EXPECT_EQ(p.screen.cell(1, 1).bg, colour::Highlight.bg);
        EXPECT_EQ(p.screen.rowText(2, 1, 24), "Press [CTRL]C to cancel ");
        EXPECT_EQ(p.screen.cell(2, 1).fg, colour::Normal.fg);
        int row = 0;
        for (int r = 1; r <= TextScreen::Rows; ++r)
            if (p.screen.rowText(r).rfind(c.outcome, 0) == 0) row = r;
        ASSERT_GT(row, 4) << p.screen.rowText(1);
        EXPECT_EQ(p.screen.rowText(row - 2, 1, 2), c.reply.substr(0, 1) + " ") << "the modem's answer";
        EXPECT_EQ(p.screen.rowText(row - 1), std::string(TextScreen::Cols, ' '));
        EXPECT_EQ(p.screen.rowText(row + 1).rfind(c.next, 0), 0u) << p.screen.rowText(row + 1);
        p.serial.sent.clear();
    }
}

TEST_F(DialerCallTest, AnUnavailablePortShowsTheNoticeAndOpensNothing) {
    p.serial.present[1] = false;
    p.keyboard.press("x");
    EXPECT_FALSE(placeCall(p.sys, derived, mom));
    EXPECT_EQ(p.screen.rowText(1, 1, 28), "COM port 1 is not available.");
    EXPECT_TRUE(p.serial.opened.empty());
}

// A modem set to verbose results (ATE0 without V0) is understood as well.
TEST_F(DialerCallTest, VerboseResultsDecideTheDialLikeNumericOnes) {
    struct Case {
        std::string reply;
        const char* shown;  // "" for a dialled number
    } cases[] = {
        {"\r\nOK\r\n", ""},
        {"\r\nCONNECT 1200\r\n", ""},
        {"\r\nRING\r\n\r\nOK\r\n", ""},
        {"ATDT5551234;\r\r\nRING\r\n\r\nBUSY\r\n", "THE CALL WAS NOT PLACED: BUSY"},  // the echo, a RING, BUSY
        {"\r\nBUSY\r\n", "THE CALL WAS NOT PLACED: BUSY"},
        {"\r\nNO DIALTONE\r\n", "THE CALL WAS NOT PLACED: NO DIALTONE"},
        {"\r\nNO CARRIER\r\n", "THE CALL WAS NOT PLACED: NO CARRIER"},
        {"\r\nNO ANSWER\r\n", "THE CALL WAS NOT PLACED: NO ANSWER"},
        {"\r\nERROR\r\n", "THE CALL WAS NOT PLACED: ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        TestProgram q;
        q.serial.onLine = [&](const std::string& line) {
            q.serial.reply(line.rfind("ATD", 0) == 0 ? c.reply : "\r\nOK\r\n", line.rfind("ATD", 0) == 0 ? 2.0 : 0.2);
        };
        const std::string expected = *c.shown ? c.shown : "PICK UP THE PHONE, THEN PRESS ANY KEY";
        q.keyboard.at(25, CtrlC);  // long after the result, long before the time limit
        EXPECT_FALSE(placeCall(q.sys, derived, mom));
        bool found = false;
        for (int r = 1; r <= 25; ++r) found |= q.screen.rowText(r).rfind(expected, 0) == 0;
        EXPECT_TRUE(found) << "decided by the result, not by the time limit";
    }
}

TEST_F(DialerCallTest, AnEmptyLogFileNameShowsTheNoticeAndDialsNothing) {
    // A name of blanks counts as empty, and it is tested before the port is opened.
    derived.logFileName = "   ";
    p.keyboard.press("x");
    EXPECT_FALSE(placeCall(p.sys, derived, mom));
    EXPECT_EQ(p.screen.rowText(1, 1, 58), "Select SETTINGS on the main menu and enter a LOG FILE NAME");
    EXPECT_EQ(p.screen.rowText(3, 1, 38), "Press any key to return to the menu...");
    EXPECT_TRUE(p.serial.opened.empty());
    EXPECT_TRUE(p.keyboard.empty());
}

// The modem is unplugged after it has heard the initialization string and plugged
// in again while the error screen asks TRY AGAIN?; YES opens its device anew. The
// modem that came back is reset and initialized before the number is dialled.
TEST(DialerCallOnTheFakeModem, TheModemGoneAndBackIsPreparedAgainBeforeTheDial) {
    test::StoryWorld w("ok", 2);
    test::FakeTrap trap;
    Services sys = w.with(trap);
    DerivedSettings derived;
    derived.comPort = 1;
    derived.comDevice = "COM1:";
    derived.initString = "ATV0";
    derived.dialPrefix = "ATDT";
    derived.logFileName = "CALLS.LOG";
    std::size_t heardBefore = 0;  // what the modem had heard when it came back
    trap.answer(true);
    trap.beforeEach = [&] {
        if (w.modem.firstNote("unplugged") < 0 && w.modem.heard.find("ATV0\r") != std::string::npos) w.modem.unplug();
        if (trap.codes.empty() || w.modem.firstNote("plugged in") >= 0) return;
        w.modem.plugIn();
        heardBefore = w.modem.heard.size();
    };
    w.user.on(test::shows("PICK UP THE PHONE")).press("x");
    w.user.on(test::shows("CALL IN PROGRESS")).after(5).press(" ");
    EXPECT_TRUE(placeCall(sys, derived, DialerEntry{"MOM", "555-1234", ""}));
    EXPECT_EQ(trap.codes, std::vector<int>{err::DeviceIoError});
    ASSERT_GT(w.modem.firstNote("plugged in"), 0);
    EXPECT_EQ(w.modem.heard.substr(heardBefore), "ATZ0\r\rATV0\r\rATDT5551234;\rATH0\r");
}

// Minutes and seconds have two digits each; the hour appears only from 3600 on and is not padded,
// so 14706 seconds give 4:05:06.
TEST(DurationText, MinutesAndSecondsThenHours) {
    EXPECT_EQ(durationText(0), "00:00");
    EXPECT_EQ(durationText(59), "00:59");
    EXPECT_EQ(durationText(61), "01:01");
    EXPECT_EQ(durationText(3599), "59:59");
    EXPECT_EQ(durationText(3600), "1:00:00");
    EXPECT_EQ(durationText(4 * 3600 + 5 * 60 + 6), "4:05:06");
}

}  // namespace
}  // namespace zv
