// The call watch on its own, driven as a front end's loop drives it: a pass after
// each wait, and a wait that ends at waitLimit() or the modem's next bytes, with no
// keyboard or screen. What each pass says is what hooks onto a call see.
#include "notify/call_watch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_serial.hpp"
#include "fakes/fake_trap.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/temp_folder.hpp"
#include "phonelist/dialer_list.hpp"
#include "platform/files/posix_files.hpp"

namespace zv {
namespace {

constexpr double Noon = 12 * 3600.0;

struct WatchedPass {
    double at;  // seconds from noon
    CallWatch::Pass pass;
};

// The calls the passes finished, in order.
std::vector<FinishedCall> finishedCalls(const std::vector<WatchedPass>& passes) {
    std::vector<FinishedCall> calls;
    for (const WatchedPass& p : passes)
        if (p.pass.finished) calls.push_back(*p.pass.finished);
    return calls;
}

struct CallWatchRig {
    test::FakeClock clock{Noon};
    test::FakeSerial serial{clock};
    test::FakeTrap trap;
    test::RecordingSink events;
    PosixFiles files;
    std::string listFile;  // the DIALER list; none when empty
    CallerNames names{files, listFile};
    std::vector<double> keyRs;                             // R pressed at these times (seconds from noon)
    CallScreening* screening = nullptr;                    // none: every call paged for, nobody hung up on
    std::vector<std::pair<double, std::string>> lineSent;  // each line to the modem, when (seconds from noon)

    explicit CallWatchRig(std::string list = {}) : listFile(std::move(list)) {
        serial.onLine = [this](const std::string& line) {
            lineSent.emplace_back(clock.elapsed() - Noon, line);
            if (line.rfind("AT", 0) == 0) serial.reply("0\r", 0.05);
        };
    }
    void modemAt(double t, const std::string& bytes) { serial.reply(bytes, Noon + t - clock.elapsed()); }

    // Passes that said something, until `calls` calls are over or `until`. After each
    // call but the last a new waiting phase begins at once, as in a loop without the
    // pager call.
    std::vector<WatchedPass> run(long ringCount, double until, int calls = 1) {
        CallWatch watch(ModemLine{serial, trap, clock}, 0x3F8, ringCount, "COM1:", "ATV0", events, names, screening);
        std::vector<WatchedPass> said;
        std::optional<WaitingPhase> phase(std::in_place, watch);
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
            if (pass.finished && --calls == 0) break;
            if (pass.finished) {
                phase.reset();
                phase.emplace(watch, false);
            }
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

// Caller ID that comes before the first ring (as in the UK) names a blocked caller:
// the line is taken only once the call has rung, so that the call hung up on is a
// call, told and listed; and a caller whose call never rang is hung up on never,
// nor is the next call that brings no caller ID.
TEST(CallWatch, ABlockedCallerBeforeTheFirstRingIsHungUpOnOnceItRings) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, std::string>> modem;
        long calls;                   // finished calls expected
        std::optional<double> taken;  // when ATH1 goes out, seconds from noon
    };
    const std::string blocked = "\r\nDATE = 0115\r\nTIME = 1200\r\nNMBR = P\r\nNAME = P\r\n";
    const Case cases[] = {
        {"its call rings once, then the line is taken", {{1.0, blocked}, {1.5, "\r\nRING\r\n"}}, 1, 1.5},
        {"its call never rings; the next, without caller ID, rings twice",
         {{1.0, blocked}, {40, "\r\nRING\r\n"}, {44, "\r\nRING\r\n"}},
         1,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder("zv-watch-block-");
        folder.write("BLOCK.TXT", "PRIVATE\n");
        CallWatchRig rig;
        NotifyOptions options;
        options.blockFile = (folder / "BLOCK.TXT").string();
        options.hangUpBlocked = true;
        CallScreening screening(rig.files, options, rig.events);
        rig.screening = &screening;
        for (const auto& [at, bytes] : c.modem) rig.modemAt(at, bytes);
        const auto said = rig.run(2, 80);
        const auto finished =
            std::count_if(said.begin(), said.end(), [](const WatchedPass& p) { return p.pass.finished.has_value(); });
        ASSERT_EQ(finished, c.calls) << ::testing::PrintToString(rig.events.lines);
        std::optional<double> taken;
        for (const auto& [at, line] : rig.lineSent)
            if (line == "ATH1" && !taken) taken = at;
        ASSERT_EQ(taken.has_value(), c.taken.has_value());
        if (taken) {
            EXPECT_NEAR(*taken, *c.taken, 0.02);
            EXPECT_TRUE(said.back().pass.finished->hungUp);
            EXPECT_EQ(said.back().pass.finished->rings, 1);
        } else {
            EXPECT_FALSE(said.back().pass.finished->hungUp);
            EXPECT_EQ(said.back().pass.finished->rings, 2);
        }
    }
}

// Caller ID whose call never rang (the caller gave up before the first ring) is no
// part of the next call, whichever way that call's caller ID comes.
TEST(CallWatch, ACallerWhoseCallNeverRangIsForgotten) {
    const std::string gaveUp = "\r\nDATE = 0115\r\nTIME = 1200\r\nNMBR = 01632960123\r\nNAME = JOHN DOE\r\n";
    struct Case {
        const char* what;
        std::vector<std::pair<double, std::string>> modem;
    };
    const Case cases[] = {
        {"its caller ID before the first ring, without a name",
         {{1.0, gaveUp}, {30.0, "\r\nNMBR = 5551234\r\n"}, {30.5, "\r\nRING\r\n"}, {34.5, "\r\nRING\r\n"}}},
        {"its caller ID after the first ring",
         {{1.0, gaveUp}, {30.0, "\r\nRING\r\n"}, {31.0, "\r\nNMBR = 5551234\r\n"}, {34.0, "\r\nRING\r\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallWatchRig rig;
        for (const auto& [at, bytes] : c.modem) rig.modemAt(at, bytes);
        const auto said = rig.run(2, 60);
        std::vector<double> forgotten;
        for (const WatchedPass& p : said)
            if (p.pass.forgotten) forgotten.push_back(p.at);
        ASSERT_EQ(forgotten.size(), 1u) << ::testing::PrintToString(rig.events.lines);
        EXPECT_NEAR(forgotten[0], 1.0 + CallDetector::StaleLimit, 0.02) << "the caller who gave up, at the stale limit";
        ASSERT_FALSE(said.empty());
        ASSERT_TRUE(said.back().pass.finished);
        EXPECT_EQ(said.back().pass.finished->rings, 2);
        EXPECT_EQ(said.back().pass.finished->caller.number, "5551234");
        EXPECT_EQ(said.back().pass.finished->caller.name, "") << "the name of the caller who gave up";
        EXPECT_EQ(std::count(rig.events.lines.begin(), rig.events.lines.end(), "ring 1"), 1)
            << ::testing::PrintToString(rig.events.lines);
    }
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
        // The first ring is counted as it comes, stamped 1, and is stale after 9; the
        // new call's first comes at 9.5.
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
// window (a ring on the line, here the R key, heard 8 s after the last one, which
// settles past that window) records that call at once, in the pass that hears it,
// with its own caller; the ring and the caller ID that comes with it or after it are
// the next call's, which the next waiting phase goes on with.
TEST(CallWatch, ARingThatBeginsTheNextCallRecordsTheCallBeforeAtOnce) {
    const std::string johnDoe = "\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n";
    const std::string stranger = "\r\nNMBR = 5559999\r\nNAME = STRANGER\r\n";
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::string>> modem;  // besides the R presses at 0.6 and 8.6
        std::vector<std::string> events;
        std::string firstNumber;
        double nextEnded;
    } cases[] = {
        // Counted at 12, as its settling time ends, and over 7 s later.
        {"a call without caller ID", {{9.5, stranger}}, {"ring 1", "ring 1", "caller 5559999 STRANGER"}, "", 19.01},
        {"a call with caller ID",
         {{2.0, johnDoe}, {9.5, stranger}},
         {"ring 1", "caller 5551234 JOHN DOE", "ring 1", "caller 5559999 STRANGER"},
         "5551234",
         19.01},
        // The report is the ring the line shows: counted at once, and over at 9 + 7.
        {"the modem reports the next call's ring with its caller ID in one burst",
         {{2.0, johnDoe}, {8.6, "RING\r\n" + stranger}},
         {"ring 1", "caller 5551234 JOHN DOE", "ring 1", "caller 5559999 STRANGER"},
         "5551234",
         16.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallWatchRig rig;
        rig.keyRs = {0.6, 8.6};  // stamped 1 (counted 4) and 9: 8 s apart
        for (const auto& [at, bytes] : c.modem) rig.modemAt(at, bytes);
        const auto said = rig.run(1, 40, 2);
        EXPECT_EQ(rig.events.lines, c.events);
        std::vector<WatchedPass> finished;
        for (const WatchedPass& p : said)
            if (p.pass.finished) finished.push_back(p);
        ASSERT_EQ(finished.size(), 2u);
        EXPECT_NEAR(finished[0].at, 8.6, 1e-6) << "as the ring is heard, not at the window's end (11.01)";
        EXPECT_EQ(finished[0].pass.rang, 1) << "the same pass heard the next call's first ring";
        const FinishedCall& first = *finished[0].pass.finished;
        EXPECT_EQ(first.rings, 1);
        EXPECT_EQ(first.caller.number, c.firstNumber);
        EXPECT_NEAR(dayClockOf(first.ended) - Noon, 8.6, 1e-6);
        const FinishedCall& next = *finished[1].pass.finished;
        EXPECT_NEAR(finished[1].at, c.nextEnded, 1e-6);
        EXPECT_EQ(next.rings, 1);
        EXPECT_EQ(next.caller.number, "5559999");
        EXPECT_NEAR(dayClockOf(next.firstRing) - Noon, 8.6, 1e-6);
    }
}

// Two calls one after the other as a modem reports them (RING, then caller ID 0.8 s
// later, three rings 6 s apart each), `gap` seconds from the first call's last ring
// to the second's first, ring count 2: each call is recorded with its own rings and
// caller, however close the second comes; without caller ID only the quiet window
// tells them apart.
TEST(CallWatch, BackToBackCallsAreTwoCallsEachWithItsCaller) {
    struct Call {
        long rings;
        std::string number;
        double firstRing, ended;
    };
    struct Case {
        double gap;
        bool callerId;
        std::vector<Call> calls;
    } cases[] = {
        {5, true, {{3, "5551234", 1.2, 19.0}, {3, "5559999", 18.2, 37.01}}},
        {6, true, {{3, "5551234", 1.2, 20.0}, {3, "5559999", 19.2, 38.01}}},
        {7, true, {{3, "5551234", 1.2, 20.01}, {3, "5559999", 20.2, 39.01}}},
        {9, true, {{3, "5551234", 1.2, 20.01}, {3, "5559999", 22.2, 41.01}}},
        {11, true, {{3, "5551234", 1.2, 20.01}, {3, "5559999", 24.2, 43.01}}},
        {5, false, {{6, "", 1.2, 37.01}}},
        {7, false, {{3, "", 1.2, 20.01}, {3, "", 20.2, 39.01}}},
        {9, false, {{3, "", 1.2, 20.01}, {3, "", 22.2, 41.01}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gap) + (c.callerId ? " s, with caller ID" : " s, without"));
        CallWatchRig rig;
        const double second = 13.2 + c.gap;
        for (double t : {1.2, 7.2, 13.2, second, second + 6, second + 12}) rig.modemAt(t, "RING\r\n");
        if (c.callerId) {
            rig.modemAt(2.0, "\r\nNMBR = 5551234\r\nNAME = MOM\r\n");
            rig.modemAt(second + 0.8, "\r\nNMBR = 5559999\r\nNAME = STRANGER\r\n");
        }
        const auto said = rig.run(2, 60, static_cast<int>(c.calls.size()));
        const std::vector<FinishedCall> calls = finishedCalls(said);
        ASSERT_EQ(calls.size(), c.calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i + 1));
            EXPECT_EQ(calls[i].rings, c.calls[i].rings);
            EXPECT_EQ(calls[i].caller.number, c.calls[i].number);
            EXPECT_NEAR(dayClockOf(calls[i].firstRing) - Noon, c.calls[i].firstRing, 1e-6);
            EXPECT_NEAR(dayClockOf(calls[i].ended) - Noon, c.calls[i].ended, 1e-6);
        }
    }
}

// Caller ID of another caller than the rings had ends the call before at once, with
// its own caller; ring count 2. As some countries send it, before the first ring:
// it comes more than 5 s after the last ring, and every ring before it is the call
// before's. After a call's first ring, as most do: the ring just before it is the
// new call's first (told again as ring 1), here in a burst with the new call's next
// ring, whose caller is then told in the same pass, under the DIALER list's name.
TEST(CallWatch, AnotherCallersCallerIdEndsTheCallBeforeAtOnce) {
    struct Call {
        long rings;
        std::string number, listedName;
        double firstRing, ended;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::string>> modem;
        std::vector<std::string> events;
        std::vector<Call> calls;
    } cases[] = {
        {"caller ID before each call's first ring",
         {{0.8, "NMBR = 5559999\r\nNAME = STRANGER\r\n"},
          {1.2, "RING\r\n"},
          {7.2, "RING\r\n"},
          {13.0, "NMBR = 17085551234\r\nNAME = WIRELESS CALLER\r\n"},
          {13.5, "RING\r\n"},
          {19.5, "RING\r\n"}},
         {"caller 5559999 STRANGER", "ring 1", "ring 2", "caller 17085551234 WIRELESS CALLER = Mom", "ring 1",
          "ring 2"},
         {{2, "5559999", "", 1.2, 13.0}, {2, "17085551234", "Mom", 13.5, 27.01}}},
        {"caller ID after the first ring, in a burst with the next ring",
         {{1.2, "RING\r\n"},
          {2.0, "NMBR = 5559999\r\nNAME = STRANGER\r\n"},
          {7.2, "RING\r\n"},
          {13.2, "RING\r\n"},
          {15.0, "NMBR = 17085551234\r\nNAME = WIRELESS CALLER\r\nRING\r\n"},
          {21.0, "RING\r\n"}},
         {"ring 1", "caller 5559999 STRANGER", "ring 2", "ring 3", "caller 17085551234 WIRELESS CALLER = Mom", "ring 1",
          "ring 2", "ring 3"},
         {{2, "5559999", "", 1.2, 15.0}, {3, "17085551234", "Mom", 13.2, 28.01}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder folder("zv-call-watch");
        folder.write("PHONE.DIR", dialerLine({"Mom", "555-1234", ""}) + "\r\n");
        CallWatchRig rig((folder / "PHONE.DIR").string());
        for (const auto& [at, bytes] : c.modem) rig.modemAt(at, bytes);
        const auto said = rig.run(2, 60, 2);
        EXPECT_EQ(rig.events.lines, c.events);
        const std::vector<FinishedCall> calls = finishedCalls(said);
        ASSERT_EQ(calls.size(), c.calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i + 1));
            EXPECT_EQ(calls[i].rings, c.calls[i].rings);
            EXPECT_EQ(calls[i].caller.number, c.calls[i].number);
            EXPECT_EQ(calls[i].listedName, c.calls[i].listedName);
            EXPECT_NEAR(dayClockOf(calls[i].firstRing) - Noon, c.calls[i].firstRing, 1e-6);
            EXPECT_NEAR(dayClockOf(calls[i].ended) - Noon, c.calls[i].ended, 1e-6);
        }
    }
}

// A reported ring more than 7 s after the last one begins a new call before the
// rings before it are stale: they are forgotten with their caller as it comes, and
// the caller ID in that ring's burst, right behind it, is the new call's.
TEST(CallWatch, ARingThatForgetsTheRingsBeforeKeepsTheCallerIdBehindIt) {
    CallWatchRig rig;
    rig.modemAt(1.2, "RING\r\n");  // stamped 1: stale after 9
    rig.modemAt(2.0, "\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n");
    rig.modemAt(8.6, "RING\r\nNMBR = 5559999\r\n");
    rig.modemAt(14.6, "RING\r\n");
    const auto said = rig.run(2, 40);
    EXPECT_EQ(rig.events.lines,
              (std::vector<std::string>{"ring 1", "caller 5551234 JOHN DOE", "ring 1", "caller 5559999 ", "ring 2"}));
    ASSERT_EQ(count(said, &CallWatch::Pass::forgotten), 1);
    for (const WatchedPass& p : said)
        if (p.pass.forgotten) {
            EXPECT_NEAR(p.at, 8.6, 1e-6) << "as the ring comes, not at the stale limit";
        }
    ASSERT_FALSE(said.empty());
    ASSERT_TRUE(said.back().pass.finished);
    EXPECT_EQ(said.back().pass.finished->caller.number, "5559999");
    EXPECT_EQ(said.back().pass.finished->rings, 2);
}

}  // namespace
}  // namespace zv
