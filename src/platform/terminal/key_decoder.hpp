#pragma once
// Turns the bytes a terminal sends for key presses into the program's key texts:
// "" for none, one byte for an ordinary key, "\0" + scan code for an extended key.
//
// The decoder is a pure function of the bytes and the times they arrived, so the
// whole table of terminal sequences is tested without a terminal. It reads the
// PC-style keys as xterm's control sequences describe them (CSI and SS3, the
// modifier parameter 1 + Shift 1, Alt 2, Ctrl 4, Meta 8, modifyOtherKeys'
// "CSI 27 ; m ; c ~" and the "CSI c ; m u" form), and rxvt's and the Linux
// console's keys as well, all at once, whatever TERM says. A key with modifiers
// becomes the PC keyboard's scan code for it. Where it differs from xterm's:
//   - Meta counts as Alt, and Ctrl wins over Alt, Alt over Shift, as the PC
//     keyboard has one code for each key and modifier;
//   - ESC followed by a key is the two keys ESC and the key, not Alt with it;
//   - 8-bit controls (CSI as 9Bh, SS3 as 8Fh) are not read: the bytes from 80h
//     on are UTF-8, and a byte that starts no UTF-8 character is dropped;
//   - CR LF is one Enter, LF alone is Enter, and BS and DEL are both Backspace;
//   - a sequence it does not know (bracketed paste's markers among them) gives no
//     key, and one longer than any key is dropped.
//
// A lone ESC is told from the start of a sequence by time: terminals send a
// sequence in one burst, so when nothing follows an ESC within escapeTimeout it
// is the ESC key. ESC followed by "[" or "O" and then silence is the two keys
// ESC and "[" (or "O"). A sequence the table does not know is swallowed whole.
// Multi-byte UTF-8 input becomes the CP437 byte of the same glyph (upper half of
// the code page only) or is dropped.
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

class KeyDecoder {
public:
    using Time = std::chrono::steady_clock::time_point;
    // Short enough that a lone ESC is delivered well within 50 ms of its arrival
    // by a program polling every 10 ms, long enough for a sequence split in transit.
    static constexpr std::chrono::milliseconds escapeTimeout{25};

    // Bytes read from the terminal at the given time.
    void feed(std::string_view bytes, Time now);
    // The next complete key, or "" when none is complete at this time.
    std::string next(Time now);
    // When an incomplete sequence held back now will be resolved by next(), if any.
    std::optional<Time> deadline() const;

private:
    std::string_view pending() const;
    void take(std::size_t length, bool overlong = false);
    void skipOverlongRest();

    std::deque<std::string> ready_;  // keys resolved while bytes were being fed
    std::string pending_;            // bytes not yet turned into keys, from head_ on
    std::size_t head_ = 0;
    bool discarding_ = false;  // inside a sequence too long to be a key
    Time lastArrival_{};
};

}  // namespace zv
