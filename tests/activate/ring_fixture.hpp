#pragma once
// One ring monitor with its fakes (RingRig: one per case of a table): the watch as keyboard, a modem on COM1 that
// answers the dial command with CONNECT, and the settings of a typical user.
#include <gtest/gtest.h>

#include <string>

#include <algorithm>

#include "activate/ring_monitor.hpp"
#include "activate/ring_watch.hpp"
#include "fakes/fake_clock.hpp"
#include "fakes/fake_keyboard.hpp"
#include "fakes/fake_serial.hpp"
#include "fakes/fake_trap.hpp"
#include "fakes/silent_ring_monitor.hpp"
#include "notify/call_list.hpp"
#include "platform/files/posix_files.hpp"
#include "platform/services.hpp"
#include "settings/derived_settings.hpp"

namespace zv::test {

inline const std::string EscHelp = "Press and hold the [ESC] key to abort and return to the menu...";
inline const std::string RingHelp = "Press the 'R' key to simulate a telephone ring for testing";

// The stories' clock: a sleep lasts at least 10 ms.
using RingClock = StoryClock;

// The modem is made ready for calls (ATZ0, the initialization string, ATS0=0) within
// the waiting phase, and rings count from its first moment, so no time goes before
// the waiting: the rig's clock starts at 12:00:00 on 01-15-1990 and the watch's
// times count from there. The lead stays a name for the scripts that count from it.
inline constexpr double PrepareLead = 0;

// The fakes of one program (no files are used here).
struct RingProgram {
    RingClock clock{12 * 3600.0 - PrepareLead};
    FakeKeyboard keyboard{clock};
    TextScreen screen;
    PosixFiles files;
    FakeSerial serial{clock};
    FakeTrap trap;
};

struct RingRig {
    RingProgram p;
    RingWatch watch{p.clock, p.keyboard, p.screen};
    Services sys{p.screen, watch, p.clock, p.files, p.serial, p.trap};
    DerivedSettings derived;
    CallList calls;
    std::string modemAnswer = "1\r";  // CONNECT
    double modemStart = -1;           // when the dialer sent its first line (the first pager call's ATZ0)

    RingRig() {
        watch.restartOrigin(PrepareLead);
        derived.comPort = 1;
        derived.comDevice = "COM1:";
        derived.initString = "ATV0";
        derived.ringCount = 1;
        derived.callWait = 5;
        derived.dialPrefix = "ATDT";
        derived.dialCommand = "ATDT5551234";
        p.serial.onLine = [this](const std::string& line) {
            if (modemStart < 0 && watch.now() > 0 && line.rfind("ATZ0", 0) == 0) modemStart = watch.now();
            if (line.rfind("ATZ0", 0) == 0) p.serial.reply("0\r\n", 0.3);
            if (line.rfind("ATD", 0) == 0) p.serial.reply(modemAnswer, 0.5);
        };
    }

    // Puts the clock at the given seconds since midnight of 01-15-1990 before anything is scripted.
    void startAt(double daySeconds) {
        p.clock = RingClock(daySeconds - PrepareLead);
        watch.restartOrigin(PrepareLead);
    }
    // Dial commands sent: the pager calls made.
    int dials() const {
        int n = 0;
        for (std::size_t at = p.serial.sent.find("ATD"); at != std::string::npos;
             at = p.serial.sent.find("ATD", at + 1))
            ++n;
        return n;
    }
    void ringAt(double t) { keyAt(t, "R"); }
    void keyAt(double t, const std::string& key) { p.keyboard.at(t - watch.now(), key); }
    // The ring indicator is on from..to.
    void ringIndicator(double from, double to) {
        const double origin = p.clock.elapsed() - watch.now();
        p.serial.ringOn.push_back({origin + from, origin + to});
    }
    void run() { ringMonitor(sys, derived, calls); }
};

}  // namespace zv::test
