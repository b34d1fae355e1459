#pragma once
// The keyboard as the program sees it: key texts, the names of the keys the program
// acts on, and the wait for a key, which is where the program spends its time.
#include <string>

#include "base/seconds_per_day.hpp"

namespace zv {

// Key texts: "" when no key is waiting, one byte for an ordinary key, or
// "\0" followed by the scan code for an extended key.
namespace key {
// Ordinary keys, by code.
inline constexpr int CtrlC = 3;
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Esc = 27;
// Extended keys, by scan code.
inline constexpr int ShiftTab = 15;
inline constexpr int F1 = 59;
inline constexpr int F2 = 60;
inline constexpr int F5 = 63;
inline constexpr int F7 = 65;
inline constexpr int F8 = 66;
inline constexpr int F9 = 67;
inline constexpr int F10 = 68;
inline constexpr int Home = 71;
inline constexpr int Up = 72;
inline constexpr int PgUp = 73;
inline constexpr int Left = 75;
inline constexpr int Right = 77;
inline constexpr int End = 79;
inline constexpr int Down = 80;
inline constexpr int PgDn = 81;
inline constexpr int Ins = 82;
inline constexpr int Del = 83;

// The key text of an extended key with the given scan code.
inline std::string extended(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }
}  // namespace key

// A time limit for a wait with nothing to end it but a key (a day; the wait is
// simply taken again).
inline constexpr double WaitForever = SecondsPerDay;

// The keyboard is where the program waits. A wait is a call with a time limit:
// it blocks until a key arrives, one of the wake sources has input, or the time
// is up, whichever comes first, so that a program at rest wakes about never.
// A loop passes the time until the next moment at which something it shows or
// decides can change (the next second of a countdown, the end of a timed window,
// midnight for the date); see the helpers in clock.hpp.
class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Returns the next key, or "" after waiting at most 10 ms for one.
    virtual std::string poll() = 0;
    // Returns the next key, or "" when none came within `seconds`, or sooner when a
    // wake source has input. Brings the terminal up to date before it blocks. A key
    // that has arrived already is returned at once. A keyboard that cannot block
    // answers as poll() does; a caller loops until its own deadline has passed.
    virtual std::string waitKey(double seconds) {
        (void)seconds;
        return poll();
    }
    // A descriptor whose input ends a wait early (POLLIN): the modem channel's, or
    // an eventfd another thread writes. The caller owns it and removes it before
    // closing it. Adding one twice counts once.
    virtual void addWakeSource(int fd) { (void)fd; }
    virtual void removeWakeSource(int fd) { (void)fd; }
};

// Waits until a key arrives and returns it.
inline std::string waitForKey(Keyboard& keyboard) {
    for (;;) {
        std::string k = keyboard.waitKey(WaitForever);
        if (!k.empty()) return k;
    }
}

// Keeps a descriptor among the keyboard's wake sources while it lives.
class WakeSource {
public:
    WakeSource(Keyboard& keyboard, int fd) : keyboard_(keyboard), fd_(fd) { keyboard_.addWakeSource(fd_); }
    ~WakeSource() { keyboard_.removeWakeSource(fd_); }
    WakeSource(const WakeSource&) = delete;
    WakeSource& operator=(const WakeSource&) = delete;

private:
    Keyboard& keyboard_;
    int fd_;
};

}  // namespace zv
