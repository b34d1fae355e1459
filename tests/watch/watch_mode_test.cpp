// The watch mode with fakes: its own loop on a scripted port, the stop request, the
// trap that retries by itself, the watchdog, and the events it tells.
#include "app/watch_command.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "base/cp437.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/fake_serial.hpp"
#include "fakes/open_descriptors.hpp"
#include "fakes/process_group.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/settings_file.hpp"
#include "fakes/test_program.hpp"
#include "platform/processes/posix_processes.hpp"
#include "watch/watch_services.hpp"

namespace zv {
namespace {

using Lines = std::vector<std::string>;
using namespace zv::test;

constexpr double Noon = 12 * 3600.0;

// A stop requested at a set time. A wait answers at once: the clock moves to its
// limit, the stop, or, when the channel is a wake source, the next modem reply or
// the next time the ring indicator comes on (which the real line's watcher tells).
class StopAt final : public StopRequest {
public:
    explicit StopAt(FakeClock& clock) : clock_(clock) {}
    bool requested() override { return clock_.elapsed() >= at; }
    bool waitFor(double seconds, const std::vector<int>& wakeSources) override {
        return waitAttending(housekeeping_, seconds, wakeSources,
                             [this](double limit, const std::vector<int>& fds) { return block(limit, fds); });
    }
    bool block(double seconds, const std::vector<int>& wakeSources) {
        limits.push_back(seconds);
        if (onWait) onWait();
        double end = std::min(clock_.elapsed() + seconds, std::max(at, clock_.elapsed()));
        if (modem && std::count(wakeSources.begin(), wakeSources.end(), FakeSerial::ChannelFd)) {
            end = std::min(end, std::max(modem->nextArrival(), clock_.elapsed()));
            for (const auto& [on, off] : modem->ringOn)
                if (on > clock_.elapsed()) end = std::min(end, on);
        }
        const bool early = end < clock_.elapsed() + seconds;
        clock_.advance(end - clock_.elapsed());
        return early;
    }
    double at = 1e18;
    FakeSerial* modem = nullptr;
    std::vector<double> limits;    // of every wait
    std::function<void()> onWait;  // called as each wait begins

private:
    FakeClock& clock_;
};

struct CountingManager final : ServiceManager {
    void ready() override {
        ++readies;
        if (clock) readyAt = clock->elapsed();
    }
    void alive() override {
        ++alives;
        if (clock) aliveAt.push_back(clock->elapsed());
    }
    void stopping() override { ++stoppings; }
    int readies = 0, alives = 0, stoppings = 0;
    FakeClock* clock = nullptr;
    double readyAt = -1;
    std::vector<double> aliveAt;
    // The longest time the watchdog went without a ping.
    double longestGap() const {
        double gap = 0;
        for (std::size_t i = 1; i < aliveAt.size(); ++i) gap = std::max(gap, aliveAt[i] - aliveAt[i - 1]);
        return gap;
    }
};

// A modem whose channel will not open from the fault's start until it is over; every
// attempt from the start to the first that goes through is timed.
class FaultySerial final : public FakeSerial {
public:
    explicit FaultySerial(FakeClock& clock) : FakeSerial(clock), clock_(clock) {}
    void openChannel(const std::string& device) override {
        const double t = clock_.elapsed();
        if (t >= faultFrom && !through_) attempts.push_back(t);
        if (t >= faultFrom && onAttempt) onAttempt();
        if (t >= faultFrom && t < faultUntil) raise(err::DeviceUnavailable, device + ": unplugged");
        if (t >= faultFrom) through_ = true;
        FakeSerial::openChannel(device);
    }
    double faultFrom = 0;
    double faultUntil = 0;
    std::vector<double> attempts;
    std::function<void()> onAttempt;  // at each attempt during the fault

private:
    FakeClock& clock_;
    bool through_ = false;
};

// The watchdog of the service file (60 s), as systemd would ask for it.
constexpr double Watchdog = 60.0 / 3;

struct WatchRig {
    explicit WatchRig(double watchdog = Watchdog) : heartbeat(clock, manager, watchdog) { setUp(); }
    WorkFolder folder;
    FakeClock clock{Noon};
    StopAt stop{clock};
    CountingManager manager;
    Heartbeat heartbeat;
    RecordingSink events;
    std::ostringstream errors;
    WatchTrap trap{clock, events, stop, heartbeat};
    PosixFiles files;
    FaultySerial serial{clock};
    FakeProcesses processes;
    FakeProcesses ringProcesses;
    WatchServices watch{clock, files, serial, trap, events, processes, ringProcesses, stop, manager, heartbeat, errors};
    ProgramState state;
    Options options;
    std::string modemAnswer = "1\r";                     // CONNECT
    bool answersAll = false;                             // OK to every command, not to ATZ0 alone
    std::vector<std::pair<double, std::string>> sentAt;  // each line the modem received, and when

    void setUp() {
        stop.modem = &serial;
        manager.clock = &clock;
        serial.onLine = [this](const std::string& line) {
            sentAt.emplace_back(clock.elapsed() - Noon, line);
            if (line.rfind("ATZ0", 0) == 0 || (answersAll && line.rfind("AT", 0) == 0 && line.rfind("ATD", 0) != 0))
                serial.reply("0\r\n", 0.05);
            if (line.rfind("ATD", 0) == 0) serial.reply(modemAnswer, 0.5);
        };
        writeConfig("1");
        options.baseNameText = "/home";
    }
    void writeConfig(const std::string& port, const std::string& logName = "CALLS.LOG",
                     const std::string& rings = "1") {
        folder.write("HOME.CFG", configTextOf(settingsWith({{Setting::ComPort, port},
                                                            {Setting::InitString, "ATV0"},
                                                            {Setting::RingCount, rings},
                                                            {Setting::CallWait, "5"},
                                                            {Setting::PhoneType, "T"},
                                                            {Setting::PagerNumber, "5551234"},
                                                            {Setting::LogFileName, logName},
                                                            {Setting::DialerFileName, "DIALER.DAT"}})));
    }
    // The ring indicator is on for a second at this many seconds from noon.
    void ringAt(double t) { serial.ringOn.push_back({Noon + t, Noon + t + 1}); }
    int run() { return runWatch(watch, state, options); }
};

TEST(WatchMode, ACallIsToldRunsTheOnCallProgramAndCallsThePager) {
    WatchRig rig;
    rig.options.notify.onCall = "/usr/local/bin/page-me";
    rig.ringAt(10);
    rig.stop.at = Noon + 60;
    EXPECT_EQ(rig.run(), 0);
    // The fake program ends as soon as it starts: it is reported at the next wait,
    // during the countdown, not first when waiting for calls resumes.
    EXPECT_EQ(rig.events.lines, (Lines{"ready COM1:", "ring 1", "call 1", "on-call 0", "pager CONNECT", "stopped"}));
    EXPECT_EQ(rig.events.readyPath, "/dev/ttyS0") << "ready names the device beside the port";
    ASSERT_EQ(rig.events.calls.size(), 1u);
    EXPECT_EQ(rig.events.calls[0].date, "01-15-1990");
    EXPECT_EQ(rig.events.calls[0].callNumber, 1);
    ASSERT_EQ(rig.processes.started.size(), 1u);
    EXPECT_EQ(rig.processes.started[0].environment.at(2), "ZADOVAZI_RINGS=1");
    EXPECT_TRUE(rig.processes.started[0].keepOutput) << "its output goes to standard error";
    EXPECT_NE(rig.serial.sent.find("ATDT5551234\r"), std::string::npos);
    EXPECT_FALSE(rig.serial.channelOpen()) << "the stop closes the modem channel";
    EXPECT_EQ(rig.manager.readies, 1);
    EXPECT_EQ(rig.manager.stoppings, 1);
    EXPECT_LE(rig.manager.longestGap(), Watchdog + 1e-6) << "the watchdog is fed while nothing happens";
    EXPECT_LT(rig.manager.alives, 30) << "a notifier at rest wakes for the watchdog, not every second";
    EXPECT_LT(rig.clock.elapsed(), Noon + 61) << "the stop is taken at once";
    // The ring settles at 13, the call is over at 20.01 and stamped 20: the pager
    // call begins as the call wait of 5 s is over, not a moment later.
    double pagerReset = -1;
    for (const auto& [at, line] : rig.sentAt)
        if (at > 15 && line.rfind("ATZ0", 0) == 0 && pagerReset < 0) pagerReset = at;
    EXPECT_NEAR(pagerReset, 25, 1e-6);
}

// Two calls back to back, ring count 2: the stranger's caller ID, 0.8 s after a
// ring 5 s after Mom's last, shows that this ring began a call of its own. Mom's
// call is told at once, the stranger's after it; the pager waits while the
// stranger's call rings (dialling would answer it), and is called once, the call
// wait after the stranger's call is over.
TEST(WatchMode, BackToBackCallsAreTwoCallsAndThePagerWaitsForTheQuietLine) {
    WatchRig rig;
    rig.answersAll = true;
    rig.writeConfig("1", "CALLS.LOG", "2");
    for (double t : {1.2, 7.2, 13.2, 18.2, 24.2, 30.2}) rig.serial.reply("RING\r\n", t);
    rig.serial.reply("NMBR = 5551234\r\nNAME = MOM\r\n", 2.0);
    rig.serial.reply("NMBR = 5559999\r\nNAME = STRANGER\r\n", 19.0);
    rig.stop.at = Noon + 70;
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.events.lines,
              (Lines{"ready COM1:", "ring 1", "caller 5551234 MOM", "ring 2", "ring 3", "ring 4", "ring 1", "call 3",
                     "caller 5559999 STRANGER", "ring 2", "ring 3", "call 3", "pager CONNECT", "stopped"}));
    ASSERT_EQ(rig.events.calls.size(), 2u);
    EXPECT_EQ(rig.events.calls[0].number, "5551234");
    EXPECT_EQ(rig.events.calls[1].number, "5559999");
    std::vector<double> dials;
    for (const auto& [at, line] : rig.sentAt)
        if (line.rfind("ATD", 0) == 0) dials.push_back(at);
    ASSERT_EQ(dials.size(), 1u);
    // The stranger's call is over at 37.01, stamped 37; the wait is 5 s.
    EXPECT_GT(dials[0], 42) << "not during the stranger's rings, nor before their call wait";
    EXPECT_LT(dials[0], 50);
}

TEST(WatchMode, NoDialtoneIsToldAndWaitingResumesWithoutAKey) {
    WatchRig rig;
    rig.modemAnswer = "6\r";
    rig.ringAt(10);
    rig.ringAt(100);
    rig.stop.at = Noon + 200;
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.events.lines, (Lines{"ready COM1:", "ring 1", "call 1", "pager NO DIALTONE", "ring 1", "call 1",
                                       "pager NO DIALTONE", "stopped"}));
    EXPECT_EQ(rig.state.calls.callCount, 2);
}

TEST(WatchMode, WithoutThePagerNothingIsDialled) {
    WatchRig rig;
    rig.options.notify.pager = false;
    rig.ringAt(10);
    rig.ringAt(30);
    rig.stop.at = Noon + 60;
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.events.lines, (Lines{"ready COM1:", "ring 1", "call 1", "ring 1", "call 1", "stopped"}));
    EXPECT_EQ(rig.serial.sent.find("ATD"), std::string::npos);
    // Nothing used the modem between the calls: it is not reset (a call that rings
    // as the last one ends would lose its caller ID).
    EXPECT_EQ(rig.serial.sent.find("ATZ0", 1), std::string::npos) << rig.serial.sent;
}

// The modem is gone for a while: one error, retries after 5, 10, 20 ... seconds up
// to 5 minutes, and recovered once it is back; then the pager call goes on.
TEST(WatchMode, AFailureIsToldOnceAndRetriedWithAGrowingPause) {
    WatchRig rig;
    rig.ringAt(10);
    // The modem is made ready for calls at noon; the pager call begins at about 23 s.
    rig.serial.faultFrom = Noon + 15;
    rig.serial.faultUntil = Noon + 900;
    rig.stop.at = Noon + 3000;
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.events.lines,
              (Lines{"ready COM1:", "ring 1", "call 1", "error 68", "recovered", "pager CONNECT", "stopped"}));
    std::vector<double> pauses;
    for (std::size_t i = 1; i < rig.serial.attempts.size(); ++i)
        pauses.push_back(rig.serial.attempts[i] - rig.serial.attempts[i - 1]);
    const std::vector<double> want{5, 10, 20, 40, 80, 160, 300, 300};
    ASSERT_EQ(pauses.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(pauses[i], want[i], 0.05) << "pause " << i;
    EXPECT_LE(rig.manager.longestGap(), Watchdog + 0.05) << "fed during the pauses too";
    EXPECT_LT(rig.stop.limits.size(), 200u) << "a pause is waited in few waits, not in steps of 10 ms";
}

// The on-call program hangs, with a command it left in the background, while the
// modem is gone: the trap's pause is cut at the program's limit, 60 s on, and the
// whole group is killed then, not first when the modem is back.
TEST(WatchMode, AHungOnCallProgramIsKilledAtItsLimitDuringTheTrapsPauses) {
    WatchRig rig;
    rig.events.clock = &rig.clock;
    rig.folder.write("hang.sh", "#!/bin/sh\nsleep 1000 &\necho started > started\nsleep 1000\n");
    std::filesystem::permissions(rig.folder.path() / "hang.sh", std::filesystem::perms::owner_all);
    rig.options.notify.onCall = (rig.folder.path() / "hang.sh").string();
    struct Started final : PosixProcesses {
        using PosixProcesses::PosixProcesses;
        int start(const ProcessLaunch& launch) override { return group = PosixProcesses::start(launch); }
        int group = 0;
    } processes(rig.clock);
    // The fake clock runs far ahead of the program: the pauses wait, once, until it
    // has started its background command, so that there is a group to kill.
    rig.serial.onAttempt = [&] {
        for (int i = 0; i < 500 && !rig.folder.exists("started"); ++i) ::usleep(2000);
    };
    WatchServices watch{rig.clock,         rig.files, rig.serial,  rig.trap,      rig.events, processes,
                        rig.ringProcesses, rig.stop,  rig.manager, rig.heartbeat, rig.errors};
    rig.ringAt(10);
    rig.serial.faultFrom = Noon + 15;
    rig.serial.faultUntil = Noon + 900;
    rig.stop.at = Noon + 1000;
    EXPECT_EQ(runWatch(watch, rig.state, rig.options), 0);
    EXPECT_EQ(rig.events.lines, (Lines{"ready COM1:", "ring 1", "call 1", "error 68", "on-call -1 signal 9 timed out",
                                       "recovered", "pager CONNECT", "stopped"}));
    EXPECT_NEAR(rig.events.timeOf("on-call") - rig.events.timeOf("call"), 60, 0.05) << "killed at its limit";
    ASSERT_TRUE(rig.folder.exists("started"));
    EXPECT_TRUE(groupGone(processes.group)) << "its background command went with it";
}

// A fault after a recovery is a new one: its pauses start again at 5 s, however
// long the last fault's had grown.
TEST(WatchTrap, EachFaultsPausesStartAt5SecondsAfterARecovery) {
    WatchRig rig;
    const PlatformError unplugged(err::DeviceUnavailable, "COM1: unplugged");
    auto pauseOf = [&](const PlatformError& failure) {
        const double before = rig.clock.elapsed();
        rig.trap.handle(failure);
        return rig.clock.elapsed() - before;
    };
    const std::vector<std::vector<double>> faults{{5, 10, 20, 40}, {5, 10}, {5}};
    for (std::size_t f = 0; f < faults.size(); ++f) {
        for (std::size_t i = 0; i < faults[f].size(); ++i)
            EXPECT_NEAR(pauseOf(unplugged), faults[f][i], 0.05) << "fault " << f + 1 << ", pause " << i + 1;
        rig.trap.recovered();
    }
    EXPECT_EQ(rig.events.lines, (Lines{"error 68", "recovered", "error 68", "recovered", "error 68", "recovered"}));
}

TEST(WatchMode, AStopDuringAPauseEndsTheRun) {
    WatchRig rig;
    rig.ringAt(10);
    rig.serial.faultFrom = Noon + 15;
    rig.serial.faultUntil = Noon + 100000;
    rig.stop.at = Noon + 100;
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.events.lines, (Lines{"ready COM1:", "ring 1", "call 1", "error 68", "stopped"}));
    EXPECT_LT(rig.clock.elapsed(), Noon + 102);
}

// A stop while the pager is called ends the call with a word of its own, never a dial
// result, whether the modem is still dialing or the number was busy.
TEST(WatchMode, AStopDuringThePagerCallEndsItWithStopped) {
    struct Case {
        const char* name;
        std::string modemAnswer;
        double stopAt;
    } cases[] = {
        {"while the dial's result is awaited", "", 40},
        {"during the redial wait", "7\r", 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchRig rig;
        rig.modemAnswer = c.modemAnswer;
        rig.ringAt(10);
        rig.stop.at = Noon + c.stopAt;
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.events.lines, (Lines{"ready COM1:", "ring 1", "call 1", "pager STOPPED", "stopped"}));
        EXPECT_LT(rig.clock.elapsed(), Noon + c.stopAt + 1) << "taken at once";
        EXPECT_FALSE(rig.serial.channelOpen());
        EXPECT_EQ(rig.serial.lineDrops.size(), 1u) << "the line is freed before the channel closes";
    }
}

// Ready means the modem has been made ready for calls: a call whose rings begin just
// after it has them all counted, whether the modem answers at once or says nothing.
TEST(WatchMode, ReadyComesOnceTheModemIsReadyAndARingRightAfterItCounts) {
    struct Case {
        const char* name;
        bool modemAnswers;
        double readyBy;
    } cases[] = {
        {"a modem that answers", true, 0.3},
        {"a silent modem", false, 6.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchRig rig;
        rig.answersAll = c.modemAnswers;
        rig.writeConfig("1", "CALLS.LOG", "3");
        rig.options.notify.pager = false;
        // The rings of a call placed as ready is told.
        for (double t : {0.0, 6.0, 12.0}) rig.ringAt(c.readyBy + t);
        rig.stop.at = Noon + 60;
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.events.lines, (Lines{"ready COM1:", "ring 1", "ring 2", "ring 3", "call 3", "stopped"}));
        EXPECT_EQ(rig.manager.readies, 1);
        const double readyAt = rig.manager.readyAt - Noon;
        EXPECT_LE(readyAt, c.readyBy);
        ASSERT_GE(rig.sentAt.size(), 3u);
        EXPECT_EQ(rig.sentAt[2].second, "ATS0=0");
        EXPECT_GE(readyAt, rig.sentAt[2].first) << "not before the modem was sent ATS0=0";
    }
}

// With systemd's watchdog the waits are cut so that it is fed in time; without one
// (no WATCHDOG_USEC) a notifier at rest does not wake at all.
TEST(WatchMode, AtRestItWakesForTheWatchdogOnlyWhenThereIsOne) {
    for (const double watchdog : {0.0, Watchdog}) {
        SCOPED_TRACE(watchdog);
        WatchRig rig(watchdog);
        rig.answersAll = true;
        rig.stop.at = Noon + 600;
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.events.lines, (Lines{"ready COM1:", "stopped"}));
        long restingWaits = 0;  // the waits once the modem was ready
        for (std::size_t i = 3; i < rig.stop.limits.size(); ++i) ++restingWaits;
        if (watchdog == 0) {
            EXPECT_EQ(rig.manager.alives, 0);
            EXPECT_LE(restingWaits, 1) << "one wait, ended by the stop";
        } else {
            EXPECT_LE(rig.manager.longestGap(), Watchdog + 1e-6);
            EXPECT_GE(rig.manager.alives, 600 / Watchdog);
            EXPECT_LE(restingWaits, 600 / Watchdog + 1);
        }
    }
}

// Programs that end a set time after they start, by the fake clock, and say when
// they are due to be reaped.
class TimedProcesses final : public Processes {
public:
    TimedProcesses(FakeClock& clock, double runsFor) : clock_(clock), runsFor_(runsFor) {}
    int start(const ProcessLaunch& launch) override {
        ends_.push_back({clock_.elapsed() + runsFor_, launch.program});
        return static_cast<int>(ends_.size());
    }
    std::vector<ProcessEnd> reap() override {
        std::vector<ProcessEnd> ended;
        for (auto it = ends_.begin(); it != ends_.end();)
            if (it->first <= clock_.elapsed() + 1e-9) {
                ended.push_back(ProcessEnd{1, it->second, 0, 0, false});
                it = ends_.erase(it);
            } else {
                ++it;
            }
        return ended;
    }
    int running() const override { return static_cast<int>(ends_.size()); }
    double secondsUntilDue() override {
        double due = Housekeeping::NothingDue;
        for (const auto& end : ends_) due = std::min(due, end.first - clock_.elapsed());
        return due;
    }

private:
    FakeClock& clock_;
    double runsFor_;
    std::vector<std::pair<double, std::string>> ends_;
};

// An on-call program that ends while the watch mode waits for the next call is told
// as it ends: every wait of the loop attends to it.
TEST(WatchMode, AnOnCallProgramThatEndsWhileWaitingIsToldAsItEnds) {
    for (const double runsFor : {0.4, 2.5, 30.0}) {
        SCOPED_TRACE(runsFor);
        WatchRig rig(0);  // no watchdog: nothing else wakes the loop
        TimedProcesses processes(rig.clock, runsFor);
        rig.events.clock = &rig.clock;
        WatchServices watch{rig.clock,         rig.files, rig.serial,  rig.trap,      rig.events, processes,
                            rig.ringProcesses, rig.stop,  rig.manager, rig.heartbeat, rig.errors};
        rig.options.notify.onCall = "/usr/local/bin/page-me";
        rig.options.notify.pager = false;
        rig.ringAt(10);
        rig.stop.at = Noon + 100;
        EXPECT_EQ(runWatch(watch, rig.state, rig.options), 0);
        ASSERT_EQ(rig.events.calls.size(), 1u);
        EXPECT_NEAR(rig.events.timeOf("on-call") - rig.events.timeOf("call"), runsFor, 1e-6);
    }
}

// A wait is cut to the moment the next ping is due, and pings come at most once a
// second; without a watchdog nothing is cut and nothing is sent.
TEST(Heartbeat, WaitsAreCutToTheNextPing) {
    struct Case {
        double interval;
        double askedFor;
        double cutTo;  // right after a beat
        double later;  // 0.4 s after it
        int pings;     // after two beats 0.4 s apart
    } cases[] = {
        {0, 90, 90, 90, 0},
        {20, 90, 20, 19.6, 1},
        {20, 5, 5, 5, 1},
        {1, 5, 1, 0.6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        FakeClock clock(Noon);
        CountingManager manager;
        Heartbeat heartbeat(clock, manager, c.interval);
        heartbeat.beat();
        EXPECT_DOUBLE_EQ(heartbeat.cut(c.askedFor), c.cutTo);
        clock.advance(0.4);
        heartbeat.beat();
        EXPECT_NEAR(heartbeat.cut(c.askedFor), c.later, 1e-6);
        EXPECT_EQ(manager.alives, c.pings);
    }
}

// A watchdog of under 3 s (a third of it under a second) is fed at a third of its
// time, and the loop at rest wakes once for each ping: no wait cut to nothing, no
// ping held back to one a second.
TEST(WatchMode, AShortWatchdogIsFedAtAThirdOfItsTimeWithoutSpinning) {
    for (const double watchdogUsec : {2'900'000.0, 1'000'000.0, 300'000.0, 100'000.0}) {
        const double interval = heartbeatInterval(watchdogUsec / 1e6);
        SCOPED_TRACE(interval);
        WatchRig rig(interval);
        rig.answersAll = true;
        rig.stop.at = Noon + 30;
        // A loop that spins would never reach the stop on this clock: it is stopped.
        rig.stop.onWait = [&] {
            if (rig.stop.limits.size() > 100'000) rig.stop.at = 0;
        };
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.events.lines, (Lines{"ready COM1:", "stopped"}));
        std::vector<double> resting;  // pings from the moment the modem was ready
        for (double at : rig.manager.aliveAt)
            if (at >= rig.manager.readyAt) resting.push_back(at);
        const double restingTime = Noon + 30 - rig.manager.readyAt;
        double gap = 0;
        for (std::size_t i = 1; i < resting.size(); ++i) gap = std::max(gap, resting[i] - resting[i - 1]);
        EXPECT_LE(gap, interval + 1e-6) << "a ping each third of the watchdog's time";
        EXPECT_GE(static_cast<double>(resting.size()), restingTime / interval - 1);
        EXPECT_EQ(std::count_if(rig.stop.limits.begin(), rig.stop.limits.end(), [](double s) { return !(s > 0); }), 0)
            << "no wait is cut to nothing";
        EXPECT_LE(static_cast<double>(rig.stop.limits.size()), restingTime / interval + 20)
            << "one wake-up for each ping, and a few for the modem";
    }
}

// The watch mode's sleeps (the modem's settling) are waits that feed the watchdog:
// a pause of seconds leaves no gap in the pings, and it lasts its whole time, also
// with a stop requested.
TEST(WatchClock, ASleepFeedsTheWatchdogAndLastsItsTime) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        FakeClock clock(Noon);
        StopAt stop(clock);
        if (stopped) stop.at = 0;
        CountingManager manager;
        manager.clock = &clock;
        Heartbeat heartbeat(clock, manager, 0.1);
        WatchClock watchClock(clock, stop, heartbeat);
        watchClock.sleep(3);
        EXPECT_NEAR(clock.elapsed(), Noon + 3, 1e-6);
        EXPECT_LE(manager.longestGap(), 0.1 + 1e-6);
        EXPECT_GE(manager.alives, 30);
        EXPECT_NEAR(watchClock.monotonic(), clock.monotonic(), 1e-9);
    }
}

// A service manager that stops reading its socket fills the socket's queue: the loop
// goes on (the stop is taken, every event told) and says so once, as a warning.
TEST(WatchMode, ANotifySocketNobodyReadsHoldsNothingUpAndIsToldOnce) {
    TempFolder socketFolder("zv-notify-");
    const std::string socketPath = (socketFolder / "notify").string();
    const int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::memcpy(at.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    const std::map<std::string, std::string> env{{"NOTIFY_SOCKET", socketPath}, {"WATCHDOG_USEC", "300000"}};
    NotifySocketManager manager([&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
    WatchRig rig;
    Heartbeat heartbeat(rig.clock, manager, heartbeatInterval(manager.watchdogSeconds()), &rig.events);
    WatchServices watch{rig.clock,         rig.files, rig.serial, rig.trap,  rig.events, rig.processes,
                        rig.ringProcesses, rig.stop,  manager,    heartbeat, rig.errors};
    rig.answersAll = true;
    rig.ringAt(20);
    rig.stop.at = Noon + 120;
    alarm(30);  // a send that waits for the reader would hang the loop: the test ends instead
    EXPECT_EQ(runWatch(watch, rig.state, rig.options), 0);
    alarm(0);
    EXPECT_GT(manager.dropped(), 0) << "the socket's queue was full";
    EXPECT_EQ(std::count(rig.events.lines.begin(), rig.events.lines.end(), "warning SERVICE MANAGER NOT READING"), 1);
    EXPECT_EQ(rig.events.calls.size(), 1u) << "the call during the full socket is told";
    EXPECT_EQ(rig.events.lines.back(), "stopped");
    EXPECT_LT(rig.clock.elapsed(), Noon + 121);
    ::close(listener);
}

TEST(Heartbeat, TheIntervalIsAThirdOfTheWatchdogTheServiceManagerAskedFor) {
    EXPECT_DOUBLE_EQ(heartbeatInterval(60.0), 20);
    EXPECT_DOUBLE_EQ(heartbeatInterval(3.0), 1);
    EXPECT_EQ(heartbeatInterval(std::nullopt), 0) << "no watchdog: no heartbeat";
    EXPECT_EQ(heartbeatInterval(0.0), 0);
}

// COM1 to COM4 are all watched, the last as well as the first.
TEST(WatchMode, EachOfTheFourPortsIsWatched) {
    for (const std::string port : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(port);
        WatchRig rig;
        rig.writeConfig(port);
        rig.stop.at = Noon + 30;
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.events.lines, (Lines{"ready COM" + port + ":", "stopped"})) << rig.errors.str();
        EXPECT_EQ(rig.serial.opened.front(), "COM" + port + ":");
        EXPECT_EQ(rig.manager.readies, 1);
    }
}

TEST(WatchMode, APortThatIsNotAvailableEndsAtOnce) {
    for (const std::string port : {"1", "0", "5", "7"}) {
        SCOPED_TRACE(port);
        WatchRig rig;
        rig.serial.present[1] = false;
        rig.writeConfig(port);
        EXPECT_EQ(rig.run(), WatchStartFailed);
        const std::string named = port == "1" ? "COM port 1 (/dev/ttyS0): " : "COM port " + port + ": no such port";
        EXPECT_NE(rig.errors.str().find(named), std::string::npos) << rig.errors.str();
        EXPECT_NE(rig.errors.str().find("(DEVICE UNAVAILABLE, error 68)"), std::string::npos) << rig.errors.str();
        EXPECT_TRUE(rig.events.lines.empty());
        EXPECT_EQ(rig.manager.readies, 0);
    }
}

// A port that is not there is refused with the system's reason for it, which a
// look at its lines gives, beside its name and device.
TEST(WatchMode, APortThatIsNotThereIsRefusedWithTheSystemsReason) {
    WatchRig rig;
    rig.serial.present[1] = false;
    rig.serial.failLines = err::DeviceIoError;  // the fake's reason: "COM1: in use by another program"
    EXPECT_EQ(rig.run(), WatchStartFailed);
    EXPECT_EQ(rig.errors.str().rfind("zadovazi: COM port 1 (/dev/ttyS0): in use by another program (DEVICE "
                                     "UNAVAILABLE, error 68): point ZADOVAZI_COM1 at the modem's device",
                                     0),
              0u)
        << rig.errors.str();
}

// A port whose modem lines cannot be read (another program holds it, it may not be
// opened) is refused before anything is told, naming why. One that may not be
// opened stays refused; one that is held may be free at the next start.
TEST(WatchMode, APortWhoseLinesCannotBeReadEndsAtOnce) {
    WatchRig rig;
    rig.serial.failLines = err::DeviceUnavailable;
    rig.writeConfig("1");
    rig.stop.at = Noon + 30;  // a run that starts after all ends
    EXPECT_EQ(rig.run(), WatchPortBusy) << "another program may let go of it: a later start may work";
    EXPECT_EQ(rig.errors.str(),
              "zadovazi: COM port 1 (/dev/ttyS0): in use by another program (DEVICE UNAVAILABLE, error 68)\n");
    EXPECT_TRUE(rig.events.lines.empty());
    EXPECT_EQ(rig.manager.readies, 0);
    EXPECT_TRUE(rig.serial.opened.empty()) << "the modem is not touched";

    WatchRig denied;
    denied.serial.failLines = err::PermissionDenied;
    EXPECT_EQ(denied.run(), WatchStartFailed);
    EXPECT_NE(denied.errors.str().find("(PERMISSION DENIED, error 70)"), std::string::npos) << denied.errors.str();
}

// Without a ring count every quiet spell would be a call, each one paged: nobody
// watches the settings here, so the run does not start.
TEST(WatchMode, NoRingCountEndsAtOnce) {
    for (const std::string rings : {"", "0", " 0 ", "-2", "0.4", "\x1b[2J"}) {
        SCOPED_TRACE(rings);
        WatchRig rig;
        rig.writeConfig("1", "CALLS.LOG", rings);
        rig.stop.at = Noon + 30;  // a run that starts after all ends
        EXPECT_EQ(rig.run(), WatchStartFailed);
        EXPECT_NE(rig.errors.str().find("RING COUNT is '" + cp437ToUtf8(rings) + "'"), std::string::npos)
            << rig.errors.str();
        EXPECT_EQ(rig.errors.str().find('\x1b'), std::string::npos) << "drawn, never sent raw";
        EXPECT_TRUE(rig.events.lines.empty());
        EXPECT_EQ(rig.manager.readies, 0);
        EXPECT_TRUE(rig.serial.statusReads.empty()) << "the port is not used";
    }
    WatchRig rig;
    rig.writeConfig("1", "CALLS.LOG", "0.6");  // rounds to 1
    rig.stop.at = Noon + 30;
    EXPECT_EQ(rig.run(), 0);
}

// A port held without lock files (the lock folder takes none) is told once, as a
// warning before waiting begins; the calls go on as ever.
TEST(WatchMode, APortWithoutLockFilesIsToldOnceAsAWarning) {
    WatchRig rig;
    rig.serial.unlocked = "/run/lock: Read-only file system";
    rig.ringAt(10);
    rig.ringAt(100);
    rig.stop.at = Noon + 200;
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.events.lines, (Lines{"warning NO LOCK FILE", "ready COM1:", "ring 1", "call 1", "pager CONNECT",
                                       "ring 1", "call 1", "pager CONNECT", "stopped"}));
    ASSERT_EQ(rig.events.warnings.size(), 1u);
    const std::string& detail = rig.events.warnings[0];
    for (const char* part : {"COM1 (/dev/ttyS0)", "/run/lock: Read-only file system", "held exclusively"})
        EXPECT_NE(detail.find(part), std::string::npos) << part << " in " << detail;
}

// What the watch mode refuses before it touches the port, each with what to do.
TEST(WatchMode, AStartThatCannotWorkEndsAtOnceSayingWhatToSet) {
    struct Case {
        const char* what;
        bool configThere;
        std::string logName;
        bool logCalls;
        int status;
        std::string says;
    } cases[] = {
        {"no configuration file", false, "CALLS.LOG", false, WatchStartFailed,
         "there is no configuration file HOME.CFG in this folder: make it first with SETTINGS"},
        {"--log-calls without a LOG FILE NAME", true, "", true, WatchStartFailed,
         "--log-calls (ZADOVAZI_LOG_CALLS=1) needs a call log, and HOME.CFG names none: set LOG FILE NAME"},
        {"--log-calls with a blank LOG FILE NAME", true, "   ", true, WatchStartFailed, "set LOG FILE NAME"},
        {"no LOG FILE NAME, no --log-calls", true, "", false, 0, ""},
        {"--log-calls with a LOG FILE NAME", true, "CALLS.LOG", true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WatchRig rig;
        rig.writeConfig("1", c.logName);
        if (!c.configThere) std::filesystem::remove(rig.folder.path() / "HOME.CFG");
        rig.options.notify.logCalls = c.logCalls;
        rig.stop.at = Noon + 30;
        EXPECT_EQ(rig.run(), c.status);
        if (c.status == 0) {
            EXPECT_EQ(rig.errors.str(), "");
            continue;
        }
        EXPECT_NE(rig.errors.str().find(c.says), std::string::npos) << rig.errors.str();
        EXPECT_TRUE(rig.events.lines.empty());
        EXPECT_TRUE(rig.serial.statusReads.empty()) << "the port is not touched";
        EXPECT_EQ(std::filesystem::exists(rig.folder.path() / "HOME.CFG"), c.configThere) << "no file is made";
    }
}

// The process's open descriptors.
using test::openDescriptors;

// The settings are read and closed before waiting begins: a service that waits for
// months holds no file open.
TEST(WatchMode, NoFileStaysOpenWhileWaiting) {
    WatchRig rig;
    rig.options.notify.logCalls = true;
    rig.ringAt(10);
    rig.stop.at = Noon + 60;
    const long before = openDescriptors();
    long most = 0;
    rig.stop.onWait = [&] { most = std::max(most, openDescriptors()); };
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.events.lines, (Lines{"ready COM1:", "ring 1", "call 1", "pager CONNECT", "stopped"}));
    EXPECT_EQ(most, before);
}

TEST(WatchMode, AConfigurationThatCannotBeReadEndsAtOnce) {
    WatchRig rig;
    std::filesystem::remove(rig.folder.path() / "HOME.CFG");
    std::filesystem::create_directory(rig.folder.path() / "HOME.CFG");
    EXPECT_EQ(rig.run(), WatchStartFailed);
    EXPECT_NE(rig.errors.str().find("cannot read the configuration file HOME.CFG"), std::string::npos)
        << rig.errors.str();
    EXPECT_TRUE(rig.events.lines.empty());
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// A fault is told once however often its retry fails the same way; a retry that
// fails for another reason (the modem's name back, but for another device) tells
// that reason.
TEST(WatchTrap, ARetryThatFailsForAnotherReasonTellsIt) {
    FakeClock clock(Noon);
    StopAt stop(clock);
    CountingManager manager;
    Heartbeat heartbeat(clock, manager, 0);
    RecordingSink events;
    WatchTrap trap(clock, events, stop, heartbeat);
    const PlatformError gone(err::DeviceIoError, "/dev/ttyUSB0: No such file or directory");
    const PlatformError other(err::DeviceIoError, "/dev/ttyUSB0: still gone: the name now stands for another device");
    for (const PlatformError* failure : {&gone, &gone, &other, &other}) trap.handle(*failure);
    EXPECT_EQ(events.lines, (Lines{"error 57", "error 57"})) << "the first failure, then the other reason";
}

}  // namespace
}  // namespace zv
