#pragma once
#include <string>

namespace zv {

// Key texts: "" when no key is waiting, one byte for an ordinary key, or
// "\0" followed by the scan code for an extended key.
namespace key {
inline constexpr int CtrlC = 3;
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Esc = 27;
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

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Returns the next key, or "" after waiting at most 10 ms for one.
    virtual std::string poll() = 0;
};

// Polls until a key arrives and returns it.
inline std::string waitForKey(Keyboard& keyboard) {
    for (;;) {
        std::string k = keyboard.poll();
        if (!k.empty()) return k;
    }
}

}  // namespace zv
