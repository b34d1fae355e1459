// Stories of the watch mode on the fake modem: a call with caller ID told as it
// rings, logged, paged and handed to the on-call program; callers the DIALER list
// names, and the on-ring program; a modem that vanishes while watching and comes
// back.
#include "app/watch_command.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_processes.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/story.hpp"
#include "fakes/watch_story.hpp"
#include "phonelist/dialer_list.hpp"
#include "watch/watch_services.hpp"

namespace zv {
namespace {

using namespace zv::test;
using Lines = std::vector<std::string>;

// --watch --log-calls --on-call, with caller ID on, ring count 2, call wait 1, the
// DIALER list PHONE.DIR (not there unless the story writes it); the modem rings
// 3.6 s apart and answers a dial with CONNECT after a second.
struct WatchStory : WatchStoryRig {
    WatchStory() {
        folder.write("HOME.CFG",
                     configText({"1", "ATE0V0+VCID=1", "2", "1", "T", "5551234", "CALLS.LOG", "PHONE.DIR"}));
        options.baseNameText = "/home";
        options.notify.logCalls = true;
        options.notify.onCall = "/usr/local/bin/page-me";
    }
    int run() { return runWatch(watch, state, options); }
};

TEST(WatchStory, ACallWithCallerIdIsToldLoggedPagedAndHandedToTheOnCallProgram) {
    WatchStory s;
    s.events.told = [&](const std::string& event) {
        if (event == "ready COM1:") s.stop.in(10, [&] { s.modem.call(0, 3, "5551234", "JOHN DOE"); });
        if (event.starts_with("pager ")) s.stop.asked = true;
    };
    EXPECT_EQ(s.run(), 0) << s.errors.str();
    EXPECT_EQ(s.events.lines, (Lines{"ready COM1:", "ring 1", "caller 5551234 JOHN DOE", "ring 2", "ring 3", "call 3",
                                     "pager CONNECT", "on-call 0", "stopped"}));
    // The caller is told while it still rings, the ring as it is heard.
    EXPECT_LT(s.events.timeOf("caller"), s.events.timeOf("ring 2"));
    ASSERT_EQ(s.events.calls.size(), 1u);
    const CallData& call = s.events.calls[0];
    EXPECT_EQ(call.number, "5551234");
    EXPECT_EQ(call.name, "JOHN DOE");
    EXPECT_EQ(call.rings, 3);
    EXPECT_EQ(call.date, "01-15-1990");

    const std::string log = s.folder.read("CALLS.LOG");
    ASSERT_EQ(log.size(), 81u) << log;
    EXPECT_EQ(log.substr(0, 62), "JOHN DOE                      5551234               01-15-90  ");
    EXPECT_EQ(log.substr(70), "  3 RINGS\r\n");

    ASSERT_EQ(s.processes.started.size(), 1u);
    const ProcessLaunch& launch = s.processes.started[0];
    EXPECT_EQ(launch.program, "/usr/local/bin/page-me");
    for (const std::string& want : {std::string("ZADOVAZI_NUMBER=5551234"), std::string("ZADOVAZI_NAME=JOHN DOE"),
                                    std::string("ZADOVAZI_RINGS=3"), std::string("ZADOVAZI_CALL_NUMBER=1"),
                                    "ZADOVAZI_DATE=" + call.date, "ZADOVAZI_TIME=" + call.time})
        EXPECT_NE(std::find(launch.environment.begin(), launch.environment.end(), want), launch.environment.end())
            << want;
    EXPECT_FALSE(s.modem.channelOpen()) << "the stop closes the modem channel";
}

bool hasEntry(const std::vector<std::string>& environment, const std::string& entry) {
    return std::find(environment.begin(), environment.end(), entry) != environment.end();
}

// Two calls, one without caller ID and one from a number in the DIALER list: the
// caller event names the listed caller while it rings, the call event and the
// on-call program have the listed name, and the on-ring program is started once for
// each call: at the second ring without caller ID, as the caller event is told with
// it.
// Another program keeps the call log locked (`flock -s CALLS.LOG sleep 120`): the
// call is told and paged on time, the wait is told after a minute, and the line goes
// in once the lock is free.
TEST(WatchStory, ALogAnotherProgramKeepsLockedDelaysNoEventAndLosesNoCall) {
    WatchStory s;
    s.folder.write("CALLS.LOG", "OLD\r\n");
    const int other = ::open("CALLS.LOG", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    double readyAt = 0;
    s.events.told = [&](const std::string& event) {
        if (event == "ready COM1:") {
            readyAt = s.clock.elapsed();
            s.stop.in(10, [&] { s.modem.call(0, 3, "5551234", "JOHN DOE"); });
            s.stop.in(150, [&] { ::flock(other, LOCK_UN); });
            s.stop.in(160, [&] { s.stop.asked = true; });
        }
    };
    EXPECT_EQ(s.run(), 0) << s.errors.str();
    ::close(other);
    Lines got;
    for (const std::string& l : s.events.lines)
        if (!l.starts_with("on-call")) got.push_back(l);
    EXPECT_EQ(got, (Lines{"ready COM1:", "ring 1", "caller 5551234 JOHN DOE", "ring 2", "ring 3", "call 3",
                          "pager CONNECT", "error 70", "recovered", "stopped"}));
    EXPECT_LT(s.events.timeOf("call 3") - readyAt, 30) << "the call is told as it ends";
    EXPECT_NEAR(s.events.timeOf("error") - s.events.timeOf("call 3"), 60, 1.5) << "a minute's wait is told";
    EXPECT_NEAR(s.events.timeOf("recovered") - readyAt, 150, 1.5) << "the line goes in once the lock is free";
    const std::string log = s.folder.read("CALLS.LOG");
    EXPECT_TRUE(log.starts_with("OLD\r\nJOHN DOE ")) << log;
}

TEST(WatchStory, AListedCallerIsNamedWhileItRingsAndTheOnRingProgramStartsOnceACall) {
    WatchStory s;
    s.folder.write("PHONE.DIR", dialerLine({"Mom", "555-1234", ""}) + "\r\n");
    s.options.notify.onRing = "/usr/local/bin/push";
    int pagerCalls = 0;
    s.events.told = [&](const std::string& event) {
        if (event == "ready COM1:") s.stop.in(10, [&] { s.modem.call(0, 3); });
        if (event.starts_with("pager ") && ++pagerCalls == 1)
            s.stop.in(10, [&] { s.modem.call(0, 3, "17085551234", "WIRELESS CALLER"); });
        if (event.starts_with("pager ") && pagerCalls == 2) s.stop.asked = true;
    };
    EXPECT_EQ(s.run(), 0) << s.errors.str();
    EXPECT_EQ(s.events.lines,
              (Lines{"ready COM1:", "ring 1", "ring 2", "ring 3", "call 3", "pager CONNECT", "ring 1",
                     "caller 17085551234 WIRELESS CALLER = Mom", "ring 2", "ring 3", "call 3", "pager CONNECT",
                     // The story's waits attend to nothing: the programs are reaped as the run ends.
                     "on-call 0", "on-call 0", "on-ring 0", "on-ring 0", "stopped"}));
    ASSERT_EQ(s.events.calls.size(), 2u);
    EXPECT_EQ(s.events.calls[0].listedName, "");
    EXPECT_EQ(s.events.calls[1].listedName, "Mom");
    EXPECT_EQ(s.events.calls[1].name, "WIRELESS CALLER");

    ASSERT_EQ(s.ringProcesses.started.size(), 2u) << "once a call";
    EXPECT_DOUBLE_EQ(s.ringProcesses.at[0], s.events.timeOf("ring 2")) << "at the second ring, as it is heard";
    EXPECT_DOUBLE_EQ(s.ringProcesses.at[1], s.events.timeOf("caller")) << "as the caller is known";
    const std::vector<std::string>& first = s.ringProcesses.started[0].environment;
    const std::vector<std::string>& second = s.ringProcesses.started[1].environment;
    for (const char* want : {"ZADOVAZI_EVENT=ring", "ZADOVAZI_RINGS=2",
                             "ZADOVAZI_NUMBER=", "ZADOVAZI_LISTED_NAME=", "ZADOVAZI_CALL_NUMBER=1"})
        EXPECT_TRUE(hasEntry(first, want)) << want;
    for (const char* want : {"ZADOVAZI_EVENT=ring", "ZADOVAZI_RINGS=1", "ZADOVAZI_NUMBER=17085551234",
                             "ZADOVAZI_LISTED_NAME=Mom", "ZADOVAZI_CALL_NUMBER=2"})
        EXPECT_TRUE(hasEntry(second, want)) << want;
    EXPECT_TRUE(s.ringProcesses.started[1].keepOutput) << "its output goes to the journal, as the on-call program's";
    ASSERT_EQ(s.processes.started.size(), 2u);
    EXPECT_TRUE(hasEntry(s.processes.started[1].environment, "ZADOVAZI_LISTED_NAME=Mom"));
    EXPECT_NE(s.folder.read("CALLS.LOG").find("\r\nMom" + std::string(27, ' ') + "17085551234"), std::string::npos)
        << s.folder.read("CALLS.LOG");
}

// A listed caller rings once and hangs up; a stranger's call without caller ID
// begins before that ring is forgotten. The stranger is nobody's name: not on the
// on-ring program's values, the call event, the on-call program or the log line.
TEST(WatchStory, ANewCallRightAfterAListedCallersRingIsNotTheirs) {
    WatchStory s;
    s.folder.write("PHONE.DIR", dialerLine({"Mom", "555-1234", ""}) + "\r\n");
    s.options.notify.onRing = "/usr/local/bin/push";
    s.events.told = [&](const std::string& event) {
        if (event == "ready COM1:") {
            s.stop.in(10, [&] { s.modem.call(0, 1, "17085551234", "WIRELESS CALLER"); });
            s.stop.in(18.5, [&] { s.modem.call(0, 3); });
        }
        if (event.starts_with("pager ")) s.stop.asked = true;
    };
    EXPECT_EQ(s.run(), 0) << s.errors.str();
    EXPECT_EQ(s.events.lines,
              (Lines{"ready COM1:", "ring 1", "caller 17085551234 WIRELESS CALLER = Mom", "ring 1", "ring 2", "ring 3",
                     "call 3", "pager CONNECT", "on-call 0", "on-ring 0", "on-ring 0", "stopped"}));
    ASSERT_EQ(s.events.calls.size(), 1u);
    EXPECT_EQ(s.events.calls[0].number, "");
    EXPECT_EQ(s.events.calls[0].listedName, "");
    ASSERT_EQ(s.ringProcesses.started.size(), 2u) << "once for each call";
    for (const char* want : {"ZADOVAZI_NUMBER=17085551234", "ZADOVAZI_LISTED_NAME=Mom"})
        EXPECT_TRUE(hasEntry(s.ringProcesses.started[0].environment, want)) << want;
    for (const char* want : {"ZADOVAZI_NUMBER=", "ZADOVAZI_NAME=", "ZADOVAZI_LISTED_NAME=", "ZADOVAZI_RINGS=2"})
        EXPECT_TRUE(hasEntry(s.ringProcesses.started[1].environment, want)) << want;
    ASSERT_EQ(s.processes.started.size(), 1u);
    EXPECT_TRUE(hasEntry(s.processes.started[0].environment, "ZADOVAZI_LISTED_NAME="));
    EXPECT_EQ(s.folder.read("CALLS.LOG").find("Mom"), std::string::npos) << s.folder.read("CALLS.LOG");
}

// A DIALER list that cannot be read leaves the calls unnamed and is told once, as
// an error event; once it can be read again that is told, and the caller is named.
TEST(WatchStory, AnUnreadableListIsToldOnceAndItsRecoveryToo) {
    WatchStory s;
    s.options.notify.pager = false;
    s.folder.write("PHONE.DIR/x", "");  // a folder where the list should be
    int calls = 0;
    s.events.told = [&](const std::string& event) {
        if (event == "ready COM1:") s.stop.in(10, [&] { s.modem.call(0, 2, "5551234", ""); });
        if (!event.starts_with("call ")) return;
        if (++calls == 1) s.stop.in(10, [&] { s.modem.call(0, 2, "5551234", ""); });
        if (calls == 2)
            s.stop.in(10, [&] {
                std::filesystem::remove_all(s.folder / "PHONE.DIR");
                s.folder.write("PHONE.DIR", dialerLine({"Mom", "555-1234", ""}) + "\r\n");
                s.modem.call(0, 2, "5551234", "");
            });
        if (calls == 3) s.stop.asked = true;
    };
    EXPECT_EQ(s.run(), 0) << s.errors.str();
    EXPECT_EQ(s.events.lines,
              (Lines{"ready COM1:", "ring 1", "error 75", "caller 5551234 ", "ring 2", "call 2", "ring 1",
                     "caller 5551234 ", "ring 2", "call 2", "ring 1", "recovered", "caller 5551234  = Mom", "ring 2",
                     "call 2", "on-call 0", "on-call 0", "on-call 0", "stopped"}));
    ASSERT_EQ(s.events.calls.size(), 3u);
    EXPECT_EQ(s.events.calls[1].listedName, "");
    EXPECT_EQ(s.events.calls[2].listedName, "Mom");
    EXPECT_TRUE(std::filesystem::exists(s.folder / "PHONE.DIR"));
}

// Unplugged while watching: the failure is told once and retried until the modem is
// back, which is told too; it is made ready again and the next call is paged on it.
TEST(WatchStory, AModemThatVanishesIsWaitedForAndUsedAgainOnceItIsBack) {
    WatchStory s;
    double pluggedIn = -1;
    s.events.told = [&](const std::string& event) {
        if (event == "ready COM1:")
            s.stop.in(20, [&] {
                s.modem.unplug();
                s.stop.in(60, [&] {
                    s.modem.plugIn();
                    pluggedIn = s.clock.elapsed();
                });
            });
        if (event == "recovered") s.stop.in(10, [&] { s.modem.call(0, 2); });
        if (event.starts_with("pager ")) s.stop.asked = true;
    };
    EXPECT_EQ(s.run(), 0) << s.errors.str();
    EXPECT_EQ(s.events.lines, (Lines{"ready COM1:", "error 57", "recovered", "ring 1", "ring 2", "call 2",
                                     "pager CONNECT", "on-call 0", "stopped"}));
    ASSERT_GT(pluggedIn, 0);
    EXPECT_GT(s.modem.firstNote("ATS0=0", pluggedIn), pluggedIn) << "made ready for calls again";
    EXPECT_GT(s.modem.firstNote("ATDT5551234", pluggedIn), pluggedIn);
}

// A caller who hangs up on the answering machine and dials again rings 8.5 to 9.5 s
// after the last ring: the second call is a call of its own, with every ring and
// its own caller, however soon it comes after the first is over (without the pager,
// waiting goes on at once).
TEST(WatchStory, ACallThatRingsRightAfterTheLastIsCountedFromItsFirstRing) {
    for (double gap : {8.5, 9.0, 9.5}) {
        SCOPED_TRACE(std::to_string(gap) + " s after the last ring");
        WatchStory s;
        s.options.notify.pager = false;
        int calls = 0;
        s.events.told = [&](const std::string& event) {
            if (event == "ready COM1:") {
                s.modem.call(0, 3, "5551234", "MOM");
                // The rings come 3.6 s apart: the first call's last is 7.2 s from now.
                s.stop.in(7.2 + gap, [&] { s.modem.call(0, 3, "5559999", "STRANGER"); });
            }
            if (event.starts_with("call ") && ++calls == 2) s.stop.asked = true;
        };
        EXPECT_EQ(s.run(), 0) << s.errors.str();
        EXPECT_EQ(s.events.lines, (Lines{"ready COM1:", "ring 1", "caller 5551234 MOM", "ring 2", "ring 3", "call 3",
                                         "ring 1", "caller 5559999 STRANGER", "ring 2", "ring 3", "call 3", "on-call 0",
                                         "on-call 0", "stopped"}));
        ASSERT_EQ(s.events.calls.size(), 2u);
        EXPECT_EQ(s.events.calls[0].number, "5551234");
        EXPECT_EQ(s.events.calls[1].number, "5559999");
        EXPECT_NEAR(s.events.timeOf("ring 1") + 7.2 + gap, s.events.times[6], 0.05) << "its first ring is counted";
    }
}

}  // namespace
}  // namespace zv
