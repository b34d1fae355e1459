// The modem dialer against a scripted modem and the fake clock.
#include "notify/modem_dialer.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "activate/screen_pager_console.hpp"
#include "base/blank_text.hpp"
#include "dialer/call_console.hpp"
#include "fakes/test_program.hpp"
#include "modem/modem_session.hpp"
#include "modem/result_codes.hpp"
#include "notify/pager_console.hpp"

namespace zv::test {
namespace {

const std::string CtrlC = "\x03";
const std::string Reset = "ATZ0\r\r";
const std::string Init = "ATE0V0\r\r";
const std::string EmptyLine = "\r\r";
const std::string Dial = "ATDT5551234\r";

// A modem that answers each line the program writes: "0" to AT commands, and the
// scripted bursts to each dial command (the last script repeats).
struct ScriptedModem {
    struct Burst {
        double after;  // seconds after the dial command
        std::string bytes;
    };
    FakeSerial& serial;
    FakeClock& clock;
    bool echo = false;
    std::vector<std::vector<Burst>> dials;
    std::vector<std::pair<double, std::string>> lines;  // when each line came, and its text
    std::function<void()> onDial;

    ScriptedModem(FakeSerial& s, FakeClock& c) : serial(s), clock(c) {
        serial.onLine = [this](const std::string& line) { heard(line); };
    }
    void heard(const std::string& line) {
        const int dialNo = count("ATD");
        lines.emplace_back(clock.elapsed(), line);
        if (echo) serial.reply(line + "\r", 0.05);
        if (line.rfind("ATD", 0) == 0) {
            if (!dials.empty())
                for (const Burst& b : dials[std::min<std::size_t>(dialNo, dials.size() - 1)])
                    serial.reply(b.bytes, b.after);
            if (onDial) onDial();
        } else if (line.rfind("AT", 0) == 0) {
            serial.reply("0\r", 0.2);
        }
    }
    int count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](auto& l) {
            return prefix.empty() ? l.second.empty() : l.second.rfind(prefix, 0) == 0;
        }));
    }
    double timeOf(const std::string& prefix, int nth = 0) const {
        for (auto& [t, text] : lines)
            if ((prefix.empty() ? text.empty() : text.rfind(prefix, 0) == 0) && nth-- == 0) return t;
        return -1;
    }
};

const std::string NoAnswerLine = "THE MODEM GAVE NO ANSWER IN 90 SECONDS";

// True when a row of the screen begins with the text.
bool rowBegins(const TextScreen& screen, const std::string& text) {
    for (int r = 1; r <= TextScreen::Rows; ++r)
        if (screen.rowText(r).rfind(text, 0) == 0) return true;
    return false;
}

// A keyboard that lets the test look at the screen at every poll, as the user would
// while the dialer waits.
class WatchedKeyboard : public Keyboard {
public:
    WatchedKeyboard(FakeKeyboard& keys, std::function<void()> look) : keys_(keys), look_(std::move(look)) {}
    std::string poll() override {
        look_();
        return keys_.poll();
    }

private:
    FakeKeyboard& keys_;
    std::function<void()> look_;
};

class DialerTest : public ::testing::Test {
protected:
    TestProgram p;
    ScriptedModem modem{p.serial, p.clock};
    std::string dialCommand = "ATDT5551234";

    // The result's word.
    std::string dial(Services& sys) {
        return std::string(resultText(modemDialer(sys, "COM1:", "ATE0V0", dialCommand)));
    }
    std::string dial() { return dial(p.sys); }
    bool screenShows(const std::string& text) const {
        for (int r = 1; r <= TextScreen::Rows; ++r)
            if (p.screen.rowText(r).find(text) != std::string::npos) return true;
        return false;
    }
    int rowShowing(const std::string& text) const {
        for (int r = 1; r <= TextScreen::Rows; ++r)
            if (p.screen.rowText(r).find(text) != std::string::npos) return r;
        return 0;
    }
};

TEST_F(DialerTest, SendsResetInitEmptyLineAndDialCommandThenConnects) {
    modem.dials = {{{5, "1\r"}}};
    EXPECT_EQ(dial(), "CONNECT");
    EXPECT_EQ(p.serial.sent, Reset + Init + EmptyLine + Dial);
    EXPECT_EQ(p.serial.opened, std::vector<std::string>{"COM1:"});
    EXPECT_TRUE(p.serial.channelOpen()) << "the channel stays open after the call";
    // The initialization string has its 3 seconds and the reply its second before the dial.
    EXPECT_GE(modem.timeOf("\r") - modem.timeOf("ATE0V0"), 3.0);
    EXPECT_GE(modem.timeOf("ATDT") - modem.timeOf("\r"), 0.5);
    EXPECT_TRUE(p.trap.codes.empty());
}

TEST_F(DialerTest, AChannelLeftOpenByTheLastCallIsClosedFirst) {
    modem.dials = {{{5, "1\r"}}};
    p.serial.openChannel("COM1:");
    EXPECT_EQ(dial(), "CONNECT");
    EXPECT_EQ(p.serial.closes, 1);
    EXPECT_EQ(p.serial.opened.size(), 2u);
}

TEST_F(DialerTest, TheFirstCharacterOfEachLineDecides) {
    struct Case {
        std::vector<ScriptedModem::Burst> bursts;
        const char* result;
    };
    const std::vector<Case> cases{
        {{{5, "1\r"}}, "CONNECT"},
        {{{5, "3\r"}}, "NO CARRIER"},
        {{{5, "4\r"}}, "ERROR"},
        {{{5, "5\r"}}, "CONNECT"},
        {{{5, "10\r"}}, "CONNECT"},
        {{{5, "0\r"}, {10, "1\r"}}, "CONNECT"},     // OK is shown and ignored
        {{{5, "8\r"}, {10, "3\r"}}, "NO CARRIER"},  // so is 8
        {{{5, "9\r"}, {10, "4\r"}}, "ERROR"},
        {{{5, "RINGING\r\n"}, {10, "5\r"}}, "CONNECT"},  // words are not result codes
        {{{5, "\x1b[2J\r\n"}, {10, "1\r"}}, "CONNECT"},
    };
    for (const Case& c : cases) {
        TestProgram q;
        ScriptedModem m{q.serial, q.clock};
        m.dials = {c.bursts};
        const std::string result(resultText(modemDialer(q.sys, "COM1:", "ATE0V0", "ATDT5551234")));
        EXPECT_EQ(result, c.result) << c.bursts.back().bytes;
        EXPECT_FALSE(rowBegins(q.screen, NoAnswerLine)) << c.bursts.back().bytes << ": the modem answered";
        // Finished on the deciding burst, not by the time limit.
        EXPECT_LT(q.clock.elapsed() - m.timeOf("ATD"), c.bursts.back().after + 1) << c.bursts.back().bytes;
    }
}

TEST_F(DialerTest, RingKeepsReadingAndCtrlCThenGivesNoCarrier) {
    modem.dials = {{{5, "2\r"}, {12, "2\r"}}};
    modem.onDial = [&] {
        p.keyboard.at(15, "x");  // any other key is thrown away
        p.keyboard.at(20, CtrlC);
    };
    EXPECT_EQ(dial(), "NO CARRIER");
    EXPECT_NEAR(p.clock.elapsed() - modem.timeOf("ATD"), 20, 0.1);
    EXPECT_TRUE(p.keyboard.empty());
}

// The reset, the initialization and the dial's settling read no key: a Ctrl-C typed
// then is read once the dialer reads the modem's answer, after the dial went out.
TEST_F(DialerTest, KeysTypedWhileTheModemIsPreparedWaitForTheReadLoop) {
    modem.dials = {{{60, "1\r"}}};
    p.keyboard.at(0.5, "x");
    p.keyboard.at(2, CtrlC);  // while the initialization string settles
    EXPECT_EQ(dial(), "NO CARRIER");
    EXPECT_EQ(p.serial.sent, Reset + Init + EmptyLine + Dial);
    EXPECT_LT(p.clock.elapsed() - modem.timeOf("ATD"), 4) << "cancelled as the dialer first looked";
    EXPECT_TRUE(p.keyboard.empty());
}

TEST_F(DialerTest, AnEchoingModemsEchoIsShownAndIgnored) {
    modem.echo = true;
    modem.dials = {{{5, "1\r"}}};
    EXPECT_EQ(dial(), "CONNECT");
    EXPECT_TRUE(screenShows("ATDT5551234")) << "the dial command's echo, shown as a burst";
    EXPECT_EQ(p.serial.sent, Reset + Init + EmptyLine + Dial);
}

TEST_F(DialerTest, AResultInTheBurstOfTheEchoIsSeenAtOnce) {
    modem.echo = true;
    modem.dials = {{{1, "1\r"}}};  // arrives with the echo, before the dialer looks
    EXPECT_EQ(dial(), "CONNECT");
    EXPECT_LT(p.clock.elapsed() - modem.timeOf("ATD"), 4) << "decided as the dialer first looked";
    EXPECT_FALSE(rowBegins(p.screen, NoAnswerLine));
    EXPECT_TRUE(p.serial.channelOpen());
    EXPECT_TRUE(screenShows("ATDT5551234")) << "the echo is still shown";
}

// Whatever the bursts hold and wherever they cut the lines, each line is judged
// once, by its first character, when its end has come.
TEST_F(DialerTest, EveryLineOfEveryBurstIsJudgedOnceItEnds) {
    using Bursts = std::vector<ScriptedModem::Burst>;
    struct Case {
        const char* what;
        std::vector<Bursts> dials;
        const char* result;
        double endsAfterDial;  // of the last dial, give or take half a second
    };
    const Bursts callerId{{1, "2\r"}, {1.5, "\r\nDATE = 0115\r\nTIME = 1200\r\nNMBR = 5551234\r\n"}, {2, "7\r"}};
    const std::vector<Case> cases{
        {"RING and CONNECT in one burst", {{{1, "2\r"}, {2, "1\r"}}}, "CONNECT", 3},
        {"a RING, a caller ID block and BUSY in one burst", {callerId, {{5, "1\r"}}}, "CONNECT", 5},
        {"NO CARRIER behind OK", {{{1, "0\r"}, {2, "3\r"}}}, "NO CARRIER", 3},
        {"a result digit and its CR in two bursts", {{{5, "3"}, {8, "\r"}}}, "NO CARRIER", 8},
        {"1 and, later, 0 and CR are the one line 10", {{{5, "1"}, {8, "0\r"}}}, "CONNECT", 8},
        {"the echo cut inside the number", {{{4, "ATDT555"}, {5, "1234\r"}, {8, "3\r"}}}, "NO CARRIER", 8},
        {"a CR LF cut between the two", {{{5, "\r"}, {6, "\n4\r\n"}}}, "ERROR", 6},
        // An ISDN adapter names an incoming caller on a line of digits: a number, not
        // BUSY or CONNECT by its first digit.
        {"a caller's number on a line of its own", {{{1, "2\r"}, {1.5, "7085551234\r"}, {3, "1\r"}}}, "CONNECT", 3},
        {"a caller's number that begins with 1", {{{1, "2\r17085551234\r"}, {3, "3\r"}}}, "NO CARRIER", 3},
        // Decides nothing: a line whose first character is no result code, and a
        // line that never ends; the dial's time runs out.
        {"a result on the line of an escape sequence", {{{5, "\x1b[2J"}, {10, "1\r"}}}, "NO CARRIER", 90},
        {"a result digit without its line end", {{{5, "1"}}}, "NO CARRIER", 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgram q;
        ScriptedModem m{q.serial, q.clock};
        m.dials = c.dials;
        const std::string result(resultText(modemDialer(q.sys, "COM1:", "ATE0V0", "ATDT5551234")));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(m.count("ATD"), static_cast<int>(c.dials.size()));
        EXPECT_NEAR(q.clock.elapsed() - m.timeOf("ATD", m.count("ATD") - 1), c.endsAfterDial, 0.6);
    }
}

TEST_F(DialerTest, NoDecidingResultWithin90SecondsGivesNoCarrier) {
    struct Case {
        const char* what;
        std::vector<ScriptedModem::Burst> bursts;
    };
    std::vector<ScriptedModem::Burst> ringing;
    for (int i = 1; i < 40; ++i) ringing.push_back({i * 4.0, "2\r"});
    const std::vector<Case> cases{
        {"silent modem", {}},
        {"OK to a dial ending in ;", {{5, "0\r"}}},
        {"a modem that keeps ringing", ringing},
    };
    for (const Case& c : cases) {
        TestProgram q;
        ScriptedModem m{q.serial, q.clock};
        m.dials = {c.bursts};
        const std::string result(resultText(modemDialer(q.sys, "COM1:", "ATE0V0", "ATDT5551234;")));
        EXPECT_EQ(result, "NO CARRIER") << c.what;
        double sinceDial = q.clock.elapsed() - m.timeOf("ATD");
        EXPECT_GE(sinceDial, 89.5) << c.what;
        EXPECT_LE(sinceDial, 91) << c.what;
        EXPECT_TRUE(rowBegins(q.screen, NoAnswerLine)) << c.what << ": the user sees why the call ended";
        // The modem may still be off-hook: the channel is closed, DTR drops and it
        // hangs up, so that the next call can ring through.
        EXPECT_FALSE(q.serial.channelOpen()) << c.what;
        EXPECT_EQ(q.serial.closes, 1) << c.what;
    }
}

// The no-answer line starts a row of its own right below what the modem said last,
// whether that ended its line or not.
TEST_F(DialerTest, TheNoAnswerLineComesRightBelowTheModemsLastReply) {
    for (const std::string last : {"0\r\n", "8"}) {
        SCOPED_TRACE(last);
        TestProgram q;
        ScriptedModem m{q.serial, q.clock};
        m.dials = {{{5, last}}};
        modemDialer(q.sys, "COM1:", "ATE0V0", "ATDT5551234");
        int row = 0;
        for (int r = 1; r <= TextScreen::Rows; ++r)
            if (q.screen.rowText(r).rfind(NoAnswerLine, 0) == 0) row = r;
        ASSERT_GT(row, 1);
        EXPECT_EQ(q.screen.rowText(row - 1).substr(0, 2), last.substr(0, 1) + " ");
    }
}

// Every result that decides the dial, and Ctrl-C, leave the channel open.
TEST_F(DialerTest, ADecidedOrCancelledDialLeavesTheChannelOpen) {
    for (const char* answer : {"1\r", "3\r", "4\r", "7\r"}) {
        TestProgram q;
        ScriptedModem m{q.serial, q.clock};
        m.dials = {{{5, answer}}};
        m.onDial = [&] { q.keyboard.at(40, CtrlC); };  // cancels the redial wait after a busy
        modemDialer(q.sys, "COM1:", "ATE0V0", "ATDT5551234");
        EXPECT_TRUE(q.serial.channelOpen()) << answer;
        EXPECT_EQ(q.serial.closes, 0) << answer;
    }
}

TEST_F(DialerTest, EachRedialStartsThe90SecondsAfresh) {
    modem.dials = {{{60, "7\r"}}, {{80, "1\r"}}};
    EXPECT_EQ(dial(), "CONNECT");
    EXPECT_EQ(modem.count("ATD"), 2);
}

TEST_F(DialerTest, WaitsThatSpanMidnightStillEnd) {
    struct Case {
        const char* what;
        std::vector<std::vector<ScriptedModem::Burst>> dials;
        const char* result;
    };
    const std::vector<Case> cases{
        {"the 90 seconds of a silent modem", {{}}, "NO CARRIER"},
        {"a redial wait", {{{2, "7\r"}}, {{2, "1\r"}}}, "CONNECT"},
        {"nine redial waits", {{{2, "7\r"}}}, "BUSY"},
    };
    // 23:59:30, 23:59:48 and 23:59:57: the replies are drained before, around and
    // after midnight.
    for (double before : {30.0, 12.0, 3.0})
        for (const Case& c : cases) {
            TestProgram q;
            q.clock.advance(12 * 3600.0 - before);
            ScriptedModem m{q.serial, q.clock};
            m.dials = c.dials;
            const std::string result(resultText(modemDialer(q.sys, "COM1:", "ATE0V0", "ATDT5551234")));
            EXPECT_EQ(result, c.result) << c.what << ", " << before << " s before midnight";
            EXPECT_GT(q.clock.elapsed(), 86400) << c.what << " ran past midnight";
            EXPECT_LT(q.clock.elapsed(), 86400 + 400) << c.what;
        }
}

TEST_F(DialerTest, TenBusyAnswersGiveBusyAfterNineWaits) {
    modem.dials = {{{2, "7\r"}}};
    std::vector<std::string> redialLines;             // each different redial line the user saw
    std::map<std::string, std::set<int>> rowsOfWait;  // the rows each wait's line was drawn on
    bool cyan = true;
    WatchedKeyboard keys(p.keyboard, [&] {
        int row = 0;
        for (int r = 1; r <= TextScreen::Rows; ++r)  // the newest redial line is the lowest
            if (p.screen.rowText(r).rfind("WAITING", 0) == 0) row = r;
        if (row == 0) return;
        std::string text = p.screen.rowText(row);
        if (redialLines.empty() || redialLines.back() != text) redialLines.push_back(text);
        rowsOfWait[text.substr(text.find("REDIAL."), 10)].insert(row);
        cyan = cyan && p.screen.cell(row, 1).fg == 11 && p.screen.cell(row, 1).bg == 0;
    });
    Services sys{p.screen, keys, p.clock, p.files, p.serial, p.trap};
    EXPECT_EQ(dial(sys), "BUSY");

    EXPECT_EQ(modem.count("ATD"), 10);
    EXPECT_EQ(modem.count(""), 9) << "one empty line before each wait";
    std::string expected = Reset + Init;
    for (int i = 0; i < 9; ++i) expected += EmptyLine + Dial + "\r";
    expected += EmptyLine + Dial;
    EXPECT_EQ(p.serial.sent, expected);
    for (int i = 0; i < 9; ++i) {
        double wait = modem.timeOf("\r", i + 1) - modem.timeOf("", i);
        EXPECT_GE(wait, 29.5) << "wait " << i + 1;
        EXPECT_LT(wait, 31) << "wait " << i + 1;
    }

    ASSERT_FALSE(redialLines.empty());
    EXPECT_TRUE(redialLines.front().rfind("WAITING 30 SECONDS TO REDIAL.", 0) == 0 ||
                redialLines.front().rfind("WAITING 29 SECONDS TO REDIAL.", 0) == 0)
        << redialLines.front();
    EXPECT_NE(std::find(redialLines.begin(), redialLines.end(),
                        "WAITING 29 SECONDS TO REDIAL.  9 TRIES REMAINING.  PRESS [CTRL]C to CANCEL.     "),
              redialLines.end());
    EXPECT_NE(redialLines.front().find(" 9 TRIES REMAINING."), std::string::npos);
    EXPECT_NE(redialLines.back().find(" 1 TRIES REMAINING."), std::string::npos);
    EXPECT_NE(std::find_if(redialLines.begin(), redialLines.end(),
                           [](auto& l) { return l.rfind("WAITING 0 SECONDS", 0) == 0; }),
              redialLines.end());
    EXPECT_EQ(rowsOfWait.size(), 9u);
    for (auto& [wait, rows] : rowsOfWait) EXPECT_EQ(rows.size(), 1u) << wait << ": rewritten in place";
    EXPECT_TRUE(cyan) << "the redial line is 11 on 0";
    EXPECT_EQ(p.screen.foreground(), 7);
    EXPECT_EQ(p.screen.background(), 0);
}

TEST_F(DialerTest, CtrlCDuringTheBusyWaitGivesNoCarrierInColour7On0) {
    modem.dials = {{{2, "7\r"}}};
    int redialRow = 0;
    WatchedKeyboard keys(p.keyboard, [&] {
        int row = rowShowing("WAITING 20 SECONDS");
        if (row != 0 && redialRow == 0) {
            redialRow = row;
            EXPECT_EQ(p.screen.cell(row, 1).fg, 11);
            p.keyboard.press(CtrlC);
        }
    });
    Services sys{p.screen, keys, p.clock, p.files, p.serial, p.trap};
    EXPECT_EQ(dial(sys), "NO CARRIER");
    EXPECT_NE(redialRow, 0);
    EXPECT_EQ(modem.count("ATD"), 1) << "no redial";
    EXPECT_EQ(p.serial.sent, Reset + Init + EmptyLine + Dial + "\r");
    EXPECT_EQ(p.screen.foreground(), 7);
    EXPECT_EQ(p.screen.background(), 0);
}

// What a pager call waited for: when each wait began, its limit, whether the modem's
// input could end it, and the redial line on screen then.
struct WaitLog {
    struct Wait {
        double at, limit;
        bool onModem;
        std::string redialLine;
        std::size_t sources;  // wake sources of any kind
    };
    std::vector<Wait> waits;

    explicit WaitLog(TestProgram& q) {
        q.keyboard.onWait = [this, &q](double limit) {
            const auto& sources = q.keyboard.lastSources();
            std::string line;  // the newest redial line is the lowest
            for (int r = 1; r <= TextScreen::Rows; ++r)
                if (q.screen.rowText(r).rfind("WAITING", 0) == 0) line = q.screen.rowText(r);
            waits.push_back({q.clock.elapsed(), limit,
                             std::find(sources.begin(), sources.end(), FakeSerial::ChannelFd) != sources.end(), line,
                             sources.size()});
        };
    }
    std::vector<Wait> where(bool onModem) const {
        std::vector<Wait> of;
        std::copy_if(waits.begin(), waits.end(), std::back_inserter(of),
                     [&](const Wait& w) { return w.onModem == onModem; });
        return of;
    }
};

// The dial's result is waited for in one wait that the modem's reply, Ctrl-C or the
// end of the 90 seconds ends, not in a poll every 10 ms.
TEST(PagerCallWaits, TheResultIsAwaitedUntilTheModemAnswersCtrlCOrTheDialLimit) {
    struct Case {
        const char* what;
        std::vector<ScriptedModem::Burst> bursts;
        double ctrlCAfterDial;  // 0: none
        const char* result;
        double endsAfterDial;
    };
    const std::vector<Case> cases{
        {"an answer after 5 s", {{5, "1\r"}}, 0, "CONNECT", 5},
        {"a silent modem", {}, 0, "NO CARRIER", 90},
        {"Ctrl-C after 20 s", {}, 20, "NO CARRIER", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgram q;
        ScriptedModem m{q.serial, q.clock};
        m.dials = {c.bursts};
        // A key far off, or the Ctrl-C, makes each wait last until its own end.
        if (c.ctrlCAfterDial > 0)
            m.onDial = [&] { q.keyboard.at(c.ctrlCAfterDial, CtrlC); };
        else
            q.keyboard.at(100000, "x");
        WaitLog log(q);
        const std::string result(resultText(modemDialer(q.sys, "COM1:", "ATE0V0", "ATDT5551234")));
        EXPECT_EQ(result, c.result);
        const auto dialWaits = log.where(true);
        ASSERT_EQ(dialWaits.size(), 1u) << "one wait, ended by what decides the dial";
        // The dial command's stamp was taken before its 3-second settling.
        EXPECT_NEAR(dialWaits[0].at + dialWaits[0].limit, m.timeOf("ATD") + 90, 0.02);
        EXPECT_NEAR(q.clock.elapsed() - m.timeOf("ATD"), c.endsAfterDial, 0.02);
    }
}

// The redial line's count changes on each whole second, and the wait wakes only then.
TEST(PagerCallWaits, TheRedialWaitWakesOnceASecondToCountDown) {
    TestProgram q;
    ScriptedModem m{q.serial, q.clock};
    m.dials = {{{2, "7\r"}}, {{2, "1\r"}}};
    q.keyboard.at(100000, "x");  // a key far off: each wait lasts until its own end
    WaitLog log(q);
    const std::string result(resultText(modemDialer(q.sys, "COM1:", "ATE0V0", "ATDT5551234")));
    EXPECT_EQ(result, "CONNECT");

    const auto redial = log.where(false);
    ASSERT_GE(redial.size(), 30u);
    EXPECT_LE(redial.size(), 31u) << "one wait a second";
    std::vector<long> counts;
    for (const auto& w : redial) {
        const double end = w.at + w.limit;
        EXPECT_NEAR(end - std::floor(end), 0.01, 0.005) << "a wait from " << w.at << " ends as a second begins";
        ASSERT_EQ(w.redialLine.rfind("WAITING", 0), 0u);
        EXPECT_EQ(w.sources, 0u) << "nothing but a key or its time ends a redial wait";
        counts.push_back(std::stol(w.redialLine.substr(7)));
    }
    for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_EQ(counts[i], counts[i - 1] - 1) << "wait " << i;
    EXPECT_EQ(counts.back(), 0);
    const double wait = m.timeOf("\r", 1) - m.timeOf("");
    EXPECT_GE(wait, 29.5);
    EXPECT_LT(wait, 31);
}

TEST_F(DialerTest, BackspacesInABurstAreShownAsSpacesAndALeadingOneIsIgnored) {
    modem.dials = {{{5, "\b1\b\r"}, {10, "3\r"}}};
    EXPECT_EQ(dial(), "NO CARRIER");
    // Backspaces show as spaces, in the order they came; the CRs end the lines.
    const int row = rowShowing(" 1 ");
    ASSERT_NE(row, 0);
    EXPECT_EQ(p.screen.rowText(row + 1).substr(0, 2), "3 ");
}

TEST_F(DialerTest, TrailingBlanksOfTheDialCommandAreRemoved) {
    modem.dials = {{{5, "1\r"}}};
    dialCommand = "ATDT5551234     ";
    EXPECT_EQ(dial(), "CONNECT");
    EXPECT_EQ(p.serial.sent, Reset + Init + EmptyLine + Dial);
}

TEST_F(DialerTest, NoDialtoneShowsTheErrorAndWaitsForAKey) {
    modem.dials = {{{5, "6\r"}}};
    modem.onDial = [&] { p.keyboard.at(40, "q"); };
    EXPECT_EQ(dial(), "NO DIALTONE");
    int row = rowShowing("AN ERROR HAS OCCURRED:NO DIALTONE");
    ASSERT_NE(row, 0);
    EXPECT_EQ(p.screen.rowText(row + 1).substr(0, 28), "Press any key to continue...");
    EXPECT_GE(p.clock.elapsed() - modem.timeOf("ATD"), 40) << "waited for the key";
    EXPECT_TRUE(p.keyboard.empty()) << "the key is consumed";
}

TEST_F(DialerTest, ModemReplyEchoesThroughTheScreenChannelAfterASecond) {
    p.serial.openChannel("COM1:");
    p.serial.reply("\r\nOK\r\n", 0.1);
    const double start = p.clock.elapsed();
    p.screen.locate(5, 1);
    ScreenEcho echo(p.screen);
    modemReply(ModemLine{p.sys.serial, p.sys.trap, p.sys.clock}, echo);
    EXPECT_EQ(p.screen.rowText(6, 1, 2), "OK") << "CR and LF move the cursor";
    EXPECT_EQ(p.screen.row(), 7);
    EXPECT_EQ(p.serial.received(), 0);
    EXPECT_GE(p.clock.elapsed() - start, 0.5);
}

TEST_F(DialerTest, SerialFailuresGoToTheTrapAndYesRetriesTheOperation) {
    modem.dials = {{{5, "1\r"}}};
    p.serial.failOpen = err::DeviceUnavailable;
    bool failedOnce = false;
    auto heard = p.serial.onLine;
    p.serial.onLine = [&](const std::string& line) {
        if (line.rfind("ATD", 0) == 0 && !failedOnce) {
            failedOnce = true;
            raise(err::DeviceTimeout, "no CTS");
        }
        heard(line);
    };
    p.trap.answer(true);
    p.trap.answer(true);
    EXPECT_EQ(dial(), "CONNECT");
    EXPECT_EQ(p.trap.codes, (std::vector<int>{err::DeviceUnavailable, err::DeviceTimeout}));
    EXPECT_EQ(p.serial.opened.size(), 1u);
    EXPECT_EQ(p.serial.sent, Reset + Init + EmptyLine + Dial + Dial) << "the dial command written again";
}

TEST_F(DialerTest, NoAtTheTrapAbandonsTheCall) {
    p.serial.failOpen = err::DeviceUnavailable;
    p.trap.answer(false);
    EXPECT_THROW(dial(), BackToMainMenu);
    EXPECT_EQ(p.serial.sent, "");
}

// The redial line is written on the row the cursor was on as the busy answer came:
// the row below the modem's 7, every count of every wait. (The next dial's answer
// follows the redial line on its row, as the cursor was left there.)
TEST_F(DialerTest, TheRedialLineIsWrittenOnTheRowBelowTheBusyAnswer) {
    modem.dials = {{{2, "7\r"}}, {{2, "7\r"}}, {{2, "1\r"}}};
    std::map<int, std::set<int>> redialRows;  // for the row of each busy answer, the rows its wait's line was on
    WatchedKeyboard keys(p.keyboard, [&] {
        int busy = 0, redial = 0;  // the newest of each is the lowest
        for (int r = 1; r <= TextScreen::Rows; ++r) {
            const std::string text = withoutTrailingBlanks(p.screen.rowText(r));
            if (text.ends_with("7")) busy = r;
            if (text.starts_with("WAITING")) redial = r;
        }
        if (busy != 0 && redial != 0) redialRows[busy].insert(redial);
    });
    Services sys{p.screen, keys, p.clock, p.files, p.serial, p.trap};
    p.screen.locate(3, 1);
    EXPECT_EQ(dial(sys), "CONNECT");
    ASSERT_EQ(redialRows.size(), 2u) << "two busy answers, each on a row of its own";
    for (const auto& [busy, rows] : redialRows) EXPECT_EQ(rows, std::set<int>{busy + 1}) << "the 7 on row " << busy;
    EXPECT_EQ(redialRows.begin()->first, 5) << "below the replies to ATZ0 and the initialization string";
}

// A stop request (the watch mode's SIGTERM) during the pager call ends it before
// the next command: whatever the call was doing, the modem hears nothing more, and
// the phone line is freed.
TEST(PagerCallStop, NoModemCommandFollowsAStop) {
    // A console as the watch mode's: it shows nothing and waits for nobody, and from
    // the moment of the stop every wait ends at once with STOPPED. Its pauses are its
    // waits.
    class StoppingConsole final : public PagerConsole {
    public:
        StoppingConsole(FakeClock& clock, FakeSerial& serial) : clock_(clock), serial_(serial) {}
        double stopAt = 1e18;
        void write(std::string_view) override {}
        void burst(std::string_view) override {}
        void noDialtone() override {}
        void noAnswer() override {}
        void redialBegins() override {}
        void redialLine(long, int) override {}
        void redialEnds() override {}
        DialResult wait(double seconds, int modemFd) override {
            const double now = clock_.elapsed();
            double end = std::min(now + seconds, std::max(stopAt, now));
            if (modemFd >= 0) end = std::min(end, std::max(serial_.nextArrival(), now));
            clock_.advance(end - now);
            return clock_.elapsed() >= stopAt ? DialResult::Stopped : DialResult::None;
        }

    private:
        FakeClock& clock_;
        FakeSerial& serial_;
    };
    struct Case {
        const char* what;
        const char* line;  // the stop comes this long after the modem heard this line
        double after;
    };
    const std::vector<Case> cases{
        {"the reply to ATZ0", "ATZ0", 0.5},
        {"the settling after the initialization string", "ATE0V0", 1.5},
        {"the reply to the initialization string", "ATE0V0", 3.7},
        {"the reply to the empty line", "", 0.5},
        {"the settling after the dial command", "ATD", 1},
        {"the wait for the dial's result", "ATD", 10},
        {"the redial wait", "ATD", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgram q;
        ScriptedModem m{q.serial, q.clock};
        m.dials = {{{5, "7\r"}}, {{5, "1\r"}}};
        StoppingConsole console(q.clock, q.serial);
        auto heard = q.serial.onLine;
        q.serial.onLine = [&](const std::string& line) {
            heard(line);
            const bool named = std::string(c.line).empty() ? line.empty() : line.starts_with(c.line);
            if (named && console.stopAt > 1e17) console.stopAt = q.clock.elapsed() + c.after;
        };
        std::string command = "ATDT5551234";
        const DialResult result =
            modemDialer(ModemLine{q.sys.serial, q.sys.trap, q.sys.clock}, console, "COM1:", "ATE0V0", command);
        EXPECT_EQ(result, DialResult::Stopped);
        EXPECT_EQ(resultText(result), "STOPPED");
        ASSERT_LT(console.stopAt, 1e17);
        for (const auto& [at, line] : m.lines) EXPECT_LT(at, console.stopAt) << '"' << line << "\" after the stop";
        EXPECT_LT(q.clock.elapsed() - console.stopAt, 0.7) << "the call ended as the stop came";
        EXPECT_EQ(q.serial.lineDrops.size(), 1u) << "the phone line freed";
    }
}

TEST(ResultForCode, TheResultCodeTable) {
    struct Case {
        char c;
        const char* word;
    };
    for (auto c : {Case{'1', "CONNECT"}, Case{'2', "RING"}, Case{'3', "NO CARRIER"}, Case{'4', "ERROR"},
                   Case{'5', "CONNECT"}, Case{'6', "NO DIALTONE"}, Case{'7', "BUSY"}, Case{'0', ""}, Case{'8', ""},
                   Case{'9', ""}, Case{'A', ""}, Case{' ', ""}, Case{'\r', ""}, Case{'\0', ""}})
        EXPECT_EQ(resultText(resultForCode(c.c)), c.word) << int(c.c);
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// However the pager call ends, the modem is made to hang up (DTR dropped for half a
// second) and the channel stays open; after the time limit the channel is closed.
TEST(PagerCallLine, IsFreedAfterEveryResultAndCtrlC) {
    struct Case {
        const char* what;
        std::vector<ScriptedModem::Burst> bursts;
        double ctrlCAt;  // 0: none
        std::size_t drops;
    } cases[] = {
        {"CONNECT", {{5, "1\r"}}, 0, 1},
        {"NO CARRIER", {{5, "3\r"}}, 0, 1},
        {"ERROR", {{5, "4\r"}}, 0, 1},
        {"Ctrl-C while dialing", {{60, "1\r"}}, 10, 1},
        {"the time limit", {{200, "1\r"}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgram q;
        ScriptedModem m{q.serial, q.clock};
        m.dials = {c.bursts};
        if (c.ctrlCAt > 0) m.onDial = [&] { q.keyboard.at(c.ctrlCAt, CtrlC); };
        modemDialer(q.sys, "COM1:", "ATE0V0", "ATDT5551234");
        ASSERT_EQ(q.serial.lineDrops.size(), c.drops);
        if (c.drops == 0) {
            EXPECT_FALSE(q.serial.channelOpen());
            continue;
        }
        EXPECT_DOUBLE_EQ(q.serial.lineDrops[0].second, 0.5);
        EXPECT_GE(q.serial.lineDrops[0].first, m.timeOf("ATD")) << "after the dial";
        EXPECT_TRUE(q.serial.channelOpen());
    }
}

// What the modem says after the result (its hang-up, say) is drained and shown at
// once when the line is freed: the pager call's own paced steps are over.
// (The result comes at moments a tenth of a second apart, so that the line is freed
// both before and after the middle of a second.)
TEST(PagerCallLine, WhatTheModemSaysAfterTheResultIsShownWithoutPacing) {
    for (int tenth = 0; tenth < 10; ++tenth) {
        SCOPED_TRACE(tenth);
        TestProgram q;
        ScriptedModem m{q.serial, q.clock};
        m.dials = {{{5 + tenth / 10.0, "1\r"}}};
        q.serial.onDrop = [&] { q.serial.reply("\r\nNO CARRIER\r\n", 0); };
        q.screen.locate(3, 1);
        const std::string result(resultText(modemDialer(q.sys, "COM1:", "ATE0V0", "ATDT5551234")));
        EXPECT_EQ(result, "CONNECT");
        ASSERT_EQ(q.serial.lineDrops.size(), 1u);
        EXPECT_LT(q.clock.elapsed() - q.serial.lineDrops[0].first, 0.1) << "no pause per character";
        bool shown = false;
        for (int row = 1; row <= TextScreen::Rows; ++row) shown |= q.screen.rowText(row).starts_with("NO CARRIER");
        EXPECT_TRUE(shown);
    }
}

}  // namespace
}  // namespace zv::test
