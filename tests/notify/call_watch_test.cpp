// The call watch on its own, driven as a front end's loop drives it: a pass after
// each wait, and a wait that ends at waitLimit() or the modem's next bytes, with no
// keyboard or screen. What each pass says is what hooks onto a call see.
#include "notify/call_watch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_serial.hpp"
#include "fakes/fake_trap.hpp"
#include "fakes/recording_sink.hpp"
#include "platform/files/posix_files.hpp"

namespace zv {
namespace {

constexpr double Noon = 12 * 3600.0;

struct WatchedPass {
    double at;  // seconds from noon
    CallWatch::Pass pass;
};

struct CallWatchRig {
    test::FakeClock clock{Noon};
    test::FakeSerial serial{clock};
    test::FakeTrap trap;
    test::RecordingSink events;
    PosixFiles files;
    CallerNames names{files, ""};  // no DIALER list
    std::vector<double> keyRs;     // R pressed at these times (seconds from noon)

    CallWatchRig() {
        serial.onLine = [this](const std::string& line) {
            if (line.rfind("AT", 0) == 0) serial.reply("0\r", 0.05);
        };
    }
    void modemAt(double t, const std::string& bytes) { serial.reply(bytes, Noon + t - clock.elapsed()); }

    // Passes that said something, until the call is over or `until`.
    std::vector<WatchedPass> run(long ringCount, double until) {
        CallWatch watch(ModemLine{serial, trap, clock}, 0x3F8, ringCount, "COM1:", "ATV0", events, names);
        std::vector<WatchedPass> said;
        const WaitingPhase phase(watch);
        bool key = false;
        std::size_t nextKey = 0;
        for (long guard = 0; clock.elapsed() - Noon < until; ++guard) {
            if (guard > 100000) {
                ADD_FAILURE() << "the loop never got past " << clock.elapsed() - Noon;
                break;
            }
            const CallWatch::Pass pass = watch.pass(key);
            if (pass.prepared || pass.rang || pass.callerKnown || pass.forgotten || pass.finished)
                said.push_back({clock.elapsed() - Noon, pass});
            if (pass.finished) break;
            double to = clock.elapsed() + watch.waitLimit();
            to = std::min(to, std::max(serial.nextArrival(), clock.elapsed()));
            if (nextKey < keyRs.size()) to = std::min(to, Noon + keyRs[nextKey]);
            clock.advance(std::max(to - clock.elapsed(), 0.0));
            key = nextKey < keyRs.size() && Noon + keyRs[nextKey] <= clock.elapsed() + 1e-9;
            if (key) ++nextKey;
        }
        return said;
    }
};

int count(const std::vector<WatchedPass>& said, bool CallWatch::Pass::*flag) {
    return static_cast<int>(
        std::count_if(said.begin(), said.end(), [&](const WatchedPass& p) { return p.pass.*flag; }));
}

TEST(CallWatch, PreparedIsSaidInOnePassOnceTheModemHasAnswered) {
    CallWatchRig rig;
    rig.modemAt(3, "\r\nOK\r\n");  // a later pass
    const auto said = rig.run(1, 20);
    ASSERT_EQ(count(said, &CallWatch::Pass::prepared), 1);
    EXPECT_NEAR(said.front().at, 0.15, 1e-6) << "three answers 50 ms apart";
    EXPECT_EQ(rig.serial.sent, "ATZ0\r\rATV0\r\rATS0=0\r");
}

// A block that may still grow (a number without a name, as a line without names
// sends it) is known half a second after the modem's last byte: the loop's wait is
// cut for it, so nothing else need wake it.
TEST(CallWatch, TheCallerIsKnownOnceAndItsWaitIsCutForIt) {
    CallWatchRig rig;
    rig.modemAt(1.2, "RING\r\n");
    rig.modemAt(2.0, "\r\nDATE = 0115\r\nTIME = 1200\r\nNMBR = 5551234\r\n");
    rig.keyRs = {2.2};  // wakes the loop in between (the ring's settling time takes it)
    const auto said = rig.run(2, 30);
    ASSERT_EQ(count(said, &CallWatch::Pass::callerKnown), 1);
    for (const WatchedPass& p : said)
        if (p.pass.callerKnown) {
            EXPECT_NEAR(p.at, 2.5, 1e-6);
        }
    EXPECT_EQ(rig.events.lines, (std::vector<std::string>{"ring 1", "caller 5551234 "}));
}

// A caller that can grow no more is known as its last line comes, without the
// half second; told after the ring that came with it, and once however often the
// modem repeats it.
TEST(CallWatch, ACompleteCallerIsKnownAtOnceAfterItsRing) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, std::string>> modem;
        double knownAt;
        std::string caller;
    } cases[] = {
        {"a block with number and name",
         {{1.2, "RING\r\n"}, {2.0, "DATE = 0115\r\nTIME = 1200\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n"}},
         2.0,
         "caller 5551234 JOHN DOE"},
        {"a block whose date and time come after its name",
         {{1.2, "RING\r\n"}, {2.0, "NMBR = 5551234\r\nNAME = JOHN DOE\r\n"}, {2.2, "TIME = 1200\r\nDATE = 0115\r\n"}},
         2.0,
         "caller 5551234 JOHN DOE"},
        {"a packet whole by its length",
         {{1.2, "RING\r\n"}, {2.0, "801D0108313232333137353202073535353132333407084A4F484E20444F451B\r\n"}},
         2.0,
         "caller 5551234 JOHN DOE"},
        {"+CLIP in the burst of its ring, again after the next",
         {{1.2, "\r\nRING\r\n\r\n+CLIP: \"0123456789\",129,,,,0\r\n"},
          {6.2, "\r\nRING\r\n\r\n+CLIP: \"0123456789\",129,,,,0\r\n"}},
         1.21,
         "caller 0123456789 "},
        {"RING;CALLER;CALLED with every ring",
         {{1.2, "RING;08912345;08765\r\n"}, {6.2, "RING;08912345;08765\r\n"}},
         1.21,
         "caller 08912345 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallWatchRig rig;
        for (const auto& [at, bytes] : c.modem) rig.modemAt(at, bytes);
        const auto said = rig.run(2, 30);
        ASSERT_EQ(count(said, &CallWatch::Pass::callerKnown), 1);
        for (const WatchedPass& p : said)
            if (p.pass.callerKnown) {
                EXPECT_NEAR(p.at, c.knownAt, 1e-6);
            }
        ASSERT_GE(rig.events.lines.size(), 2u);
        EXPECT_EQ(rig.events.lines[0], "ring 1");
        EXPECT_EQ(rig.events.lines[1], c.caller);
        EXPECT_EQ(std::count(rig.events.lines.begin(), rig.events.lines.end(), c.caller), 1);
    }
}

// Where caller ID comes before the first ring (the UK), a complete caller is told as
// it comes, and the call that then rings has it.
TEST(CallWatch, ACallerBeforeTheFirstRingIsToldAtOnceAndIsThatCalls) {
    CallWatchRig rig;
    rig.modemAt(1.0, "\r\nDATE = 0115\r\nTIME = 1200\r\nNMBR = 01632960123\r\nNAME = JOHN DOE\r\n");
    rig.modemAt(1.5, "\r\nRING\r\n");
    rig.modemAt(5.5, "\r\nRING\r\n");
    const auto said = rig.run(2, 30);
    ASSERT_EQ(count(said, &CallWatch::Pass::callerKnown), 1);
    for (const WatchedPass& p : said)
        if (p.pass.callerKnown) {
            EXPECT_NEAR(p.at, 1.0, 1e-6);
        }
    EXPECT_EQ(rig.events.lines, (std::vector<std::string>{"caller 01632960123 JOHN DOE", "ring 1", "ring 2"}));
    ASSERT_TRUE(said.back().pass.finished);
    EXPECT_EQ(said.back().pass.finished->rings, 2);
    EXPECT_EQ(said.back().pass.finished->caller, (CallerId{"01632960123", "JOHN DOE", "0115", "1200"}));
}

// A call as each family reports it: its rings counted, its caller named.
TEST(CallWatch, EachFamilysCallIsCountedAndNamed) {
    struct Case {
        const char* family;
        std::string ring;    // each ring's report
        std::string caller;  // after the first ring
        bool repeated;       // and after every ring
        CallerId want;
    } cases[] = {
        {"Rockwell/Conexant",
         "\r\nRING\r\n",
         "\r\nDATE = 0115\r\nTIME = 1200\r\nDDN_NMBR= 5551234\r\nNAME = JOHN DOE\r\n",
         false,
         {"5551234", "JOHN DOE", "0115", "1200"}},
        {"ZyXEL",
         "\r\nRING\r\n",
         "TIME: 01-15 12:00\r\nCALLER NUMBER: 5551234\r\nCALLER NAME: JOHN DOE\r\n",
         false,
         {"5551234", "JOHN DOE", "0115", "1200"}},
        {"ISDN, RING;CALLER;CALLED", "\r\nRING;08912345;08765\r\n", "", false, {"08912345", "", "", ""}},
        {"ISDN, digits alone", "\r\nRING\r\n", "08912345\r\n", true, {"08912345", "", "", ""}},
        {"ISDN, FM: TO:", "RING\r", "FM:08912345 TO:08765\r", true, {"08912345", "", "", ""}},
        {"GSM", "\r\n+CRING: VOICE\r\n", "\r\n+CLIP: \"0123456789\",129,,,,0\r\n", true, {"0123456789", "", "", ""}},
        {"unformatted",
         "\r\nRING\r\n",
         "\r\n801D0108313232333137353202073535353132333407084A4F484E20444F451B\r\n",
         false,
         {"5551234", "JOHN DOE", "1223", "1752"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        CallWatchRig rig;
        rig.modemAt(1.2, c.ring);
        rig.modemAt(1.7, c.caller);
        rig.modemAt(7.2, c.ring);
        if (c.repeated) rig.modemAt(7.7, c.caller);
        const auto said = rig.run(2, 40);
        EXPECT_EQ(count(said, &CallWatch::Pass::callerKnown), c.want.empty() ? 0 : 1);
        ASSERT_FALSE(said.empty());
        ASSERT_TRUE(said.back().pass.finished);
        EXPECT_EQ(said.back().pass.finished->rings, 2);
        EXPECT_EQ(said.back().pass.finished->caller, c.want);
    }
}

TEST(CallWatch, ForgottenRingsAndFinishedCallsAreSaidWithTheCallsTimes) {
    struct Case {
        const char* name;
        long ringCount;
        std::vector<double> keyRs;
        bool forgotten;
        double finishedAt;  // -1: none
        long rings;
        double firstRingAt;
    } cases[] = {
        {"two rings of three are forgotten", 3, {0.6, 4.6}, true, -1, 0, 0},
        {"a call of two rings", 2, {0.6, 4.6}, false, 15.01, 2, 0.6},
        {"a call of no rings begins and ends as it is judged over", 0, {}, false, 7.01, 0, 7.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallWatchRig rig;
        rig.keyRs = c.keyRs;
        const auto said = rig.run(c.ringCount, 40);
        EXPECT_EQ(count(said, &CallWatch::Pass::forgotten), c.forgotten ? 1 : 0);
        // Each ring is said as it is heard, with the tally it makes.
        std::vector<std::pair<double, long>> rang, want;
        for (const WatchedPass& p : said)
            if (p.pass.rang) rang.emplace_back(p.at, p.pass.rang);
        for (std::size_t i = 0; i < c.keyRs.size(); ++i) want.emplace_back(c.keyRs[i], static_cast<long>(i + 1));
        ASSERT_EQ(rang.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(rang[i].first, want[i].first, 1e-6);
            EXPECT_EQ(rang[i].second, want[i].second);
        }
        const auto finished =
            std::find_if(said.begin(), said.end(), [](const WatchedPass& p) { return p.pass.finished; });
        if (c.finishedAt < 0) {
            EXPECT_EQ(finished, said.end());
            continue;
        }
        ASSERT_NE(finished, said.end());
        EXPECT_NEAR(finished->at, c.finishedAt, 1e-6);
        const FinishedCall& call = *finished->pass.finished;
        EXPECT_EQ(call.rings, c.rings);
        EXPECT_NEAR(dayClockOf(call.firstRing) - Noon, c.firstRingAt, 1e-6);
        EXPECT_NEAR(dayClockOf(call.ended) - Noon, c.finishedAt, 1e-6);
    }
}

// A call whose first ring comes while the rings of one before it are remembered
// (before they are forgotten, too late to add to them) is a call of its own: the
// caller of the rings before is not its caller, whichever way the modem reports it.
TEST(CallWatch, ANewCallBeforeTheRingsBeforeAreForgottenHasACallerOfItsOwn) {
    const std::string johnDoe = "\r\nDATE = 0115\r\nTIME = 1200\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n";
    const std::string other = "\r\nNMBR = 5559999\r\n";
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::string>> modem;  // the rings of both calls, and their caller ID
        std::vector<std::string> events;
        std::string number;
    } cases[] = {
        {"caller ID after the first ring, none for the new call",
         {{1.2, "RING\r\n"}, {2.0, johnDoe}, {9.5, "RING\r\n"}},
         {"ring 1", "caller 5551234 JOHN DOE", "ring 1", "ring 2", "ring 3"},
         ""},
        {"caller ID after the first ring, the new call's too",
         {{1.2, "RING\r\n"}, {2.0, johnDoe}, {9.5, "RING\r\n"}, {10.3, other}},
         {"ring 1", "caller 5551234 JOHN DOE", "ring 1", "caller 5559999 ", "ring 2", "ring 3"},
         "5559999"},
        {"caller ID before the first ring, in the ring's burst",
         {{1.2, johnDoe + "\r\nRING\r\n"}, {9.5, other + "\r\nRING\r\n"}},
         {"caller 5551234 JOHN DOE", "ring 1", "caller 5559999 ", "ring 1", "ring 2", "ring 3"},
         "5559999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallWatchRig rig;
        // The first ring is counted at 4; the new call's settles at 13, 9 s after it.
        for (const auto& [at, bytes] : c.modem) rig.modemAt(at, bytes);
        rig.modemAt(15.5, "RING\r\n");
        rig.modemAt(21.5, "RING\r\n");
        const auto said = rig.run(3, 60);
        EXPECT_EQ(rig.events.lines, c.events);
        EXPECT_EQ(count(said, &CallWatch::Pass::forgotten), 1) << "the ring before made no call";
        ASSERT_FALSE(said.empty());
        ASSERT_TRUE(said.back().pass.finished);
        const FinishedCall& call = *said.back().pass.finished;
        EXPECT_EQ(call.rings, 3);
        EXPECT_NEAR(dayClockOf(call.firstRing) - Noon, 9.5, 0.02);
        EXPECT_EQ(call.caller.number, c.number);
        EXPECT_EQ(call.caller.name, "");
        EXPECT_EQ(call.listedName, "");
    }
}

// The next call's first ring while a call with enough rings waits out its quiet
// window is not counted, and the caller ID that comes with it or after it is the
// next call's: the call is recorded with its own caller, or none.
TEST(CallWatch, ACallThatWaitsOutItsWindowKeepsItsOwnCaller) {
    const std::string johnDoe = "\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n";
    const std::string stranger = "\r\nNMBR = 5559999\r\nNAME = STRANGER\r\n";
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::string>> modem;  // the call's ring and caller ID
        std::vector<std::string> events;
        std::string number;
    } cases[] = {
        {"a call without caller ID", {{1.2, "RING\r\n"}, {8.6, "RING\r\n"}, {9.5, stranger}}, {"ring 1"}, ""},
        {"a call with caller ID",
         {{1.2, "RING\r\n"}, {2.0, johnDoe}, {8.6, "RING\r\n"}, {9.5, stranger}},
         {"ring 1", "caller 5551234 JOHN DOE"},
         "5551234"},
        {"the next call's caller ID in its ring's burst",
         {{1.2, "RING\r\n"}, {2.0, johnDoe}, {8.6, "RING\r\n" + stranger}},
         {"ring 1", "caller 5551234 JOHN DOE"},
         "5551234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallWatchRig rig;
        // Counted at 4; the ring at 8.6 would settle at 12, 8 s after it.
        for (const auto& [at, bytes] : c.modem) rig.modemAt(at, bytes);
        const auto said = rig.run(1, 30);
        EXPECT_EQ(rig.events.lines, c.events);
        ASSERT_FALSE(said.empty());
        ASSERT_TRUE(said.back().pass.finished);
        EXPECT_NEAR(said.back().at, 11.01, 1e-6);
        const FinishedCall& call = *said.back().pass.finished;
        EXPECT_EQ(call.rings, 1);
        EXPECT_EQ(call.caller.number, c.number);
        EXPECT_EQ(call.listedName, "");
    }
}

}  // namespace
}  // namespace zv
