#pragma once
// Turns the bytes a terminal sends for key presses into the program's key texts:
// "" for none, one byte for an ordinary key, "\0" + scan code for an extended key.
//
// The decoder is a pure function of the bytes and the times they arrived, so the
// whole table of terminal sequences is tested without a terminal. It knows the
// sequences of xterm and its descendants (CSI and SS3, with modifiers), rxvt and
// the Linux console all at once, whatever TERM says.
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
    bool discarding_ = false;        // inside a sequence too long to be a key
    Time lastArrival_{};
};

}  // namespace zv
