#include "platform/terminal/key_decoder.hpp"

#include <cstddef>
#include <optional>
#include <vector>

#include "base/cp437.hpp"
#include "platform/terminal/keyboard.hpp"

namespace zv {
namespace {

constexpr char Esc = '\x1b';

// What the front of the pending bytes holds.
struct Parse {
    enum Kind { Key, Swallow, Incomplete, Overlong } kind;
    std::size_t length = 0;  // bytes taken from the front
    std::string key;         // for Key
};

// No key a terminal sends is longer. A sequence that has run past this without
// ending is no key: its bytes so far are dropped, and the rest of it up to its
// final byte is dropped as it comes, so that decoding stays linear in the input.
constexpr std::size_t LongestSequence = 32;

Parse keyOf(std::size_t length, std::string key) { return {Parse::Key, length, std::move(key)}; }
Parse swallow(std::size_t length) { return {Parse::Swallow, length, {}}; }
Parse incomplete() { return {Parse::Incomplete, 0, {}}; }
Parse overlong(std::size_t length) { return {Parse::Overlong, length, {}}; }

// An extended key's scan codes alone and with Shift, Ctrl or Alt held, as the
// PC keyboard gives them.
struct Extended {
    int plain, shift, ctrl, alt;
};
constexpr Extended Home{key::Home, key::Home, 119, 151}, Up{key::Up, key::Up, 141, 152},
    PgUp{key::PgUp, key::PgUp, 132, 153}, Left{key::Left, key::Left, 115, 155}, Right{key::Right, key::Right, 116, 157},
    End{key::End, key::End, 117, 159}, Down{key::Down, key::Down, 145, 160}, PgDn{key::PgDn, key::PgDn, 118, 161},
    Ins{key::Ins, key::Ins, 146, 162}, Del{key::Del, key::Del, 147, 163}, F11{133, 135, 137, 139},
    F12{134, 136, 138, 140};
constexpr Extended functionKey(int n) { return {key::F1 - 1 + n, 83 + n, 93 + n, 103 + n}; }  // F1..F10

// The modifier parameter of xterm sequences is 1 + a bit set: 1 Shift, 2 Alt,
// 4 Ctrl, 8 Meta. Ctrl wins over Alt, Alt over Shift, as on the PC keyboard.
constexpr int ShiftBit = 1, AltBit = 2, CtrlBit = 4, MetaBit = 8;
int modifierBits(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

std::string extendedKey(const Extended& k, int modifier) {
    const int bits = modifierBits(modifier);
    if (bits & CtrlBit) return key::extended(k.ctrl);
    if (bits & (AltBit | MetaBit)) return key::extended(k.alt);
    if (bits & ShiftBit) return key::extended(k.shift);
    return key::extended(k.plain);
}

std::string byteKey(int code) { return std::string(1, static_cast<char>(code)); }

// A key reported by its character code (xterm's modifyOtherKeys and the CSI u form).
std::string characterKey(int code, int modifier) {
    switch (code) {
    case 13: return byteKey(key::Enter);
    case 9: return byteKey(key::Tab);
    case 27: return byteKey(key::Esc);
    case 8:
    case 127: return byteKey(key::Backspace);
    default: break;
    }
    if ((modifierBits(modifier) & CtrlBit) && code > '@' && code <= 0x7E && code != '`')
        return code >= 'a' && code <= 'z' ? byteKey(code - 'a' + 1) : byteKey(code & 0x1F);
    if (code == '@' && (modifierBits(modifier) & CtrlBit)) return {};  // code 0 would read as an extended key
    if (code >= 0x20 && code <= 0x7E) return byteKey(code);
    if (code >= 0x80) {
        const int b = unicodeToCp437High(static_cast<char32_t>(code));
        if (b >= 0) return byteKey(b);
    }
    return {};
}

// The cursor and function keys a final letter names, in "ESC [" and "ESC O" sequences alike.
std::optional<Extended> letteredKey(char final) {
    switch (final) {
    case 'A': return Up;
    case 'B': return Down;
    case 'C': return Right;
    case 'D': return Left;
    case 'H': return Home;
    case 'F': return End;
    case 'P': return functionKey(1);
    case 'Q': return functionKey(2);
    case 'R': return functionKey(3);
    case 'S': return functionKey(4);
    default: return std::nullopt;
    }
}

// rxvt's arrows with a modifier by a lower-case final letter (Shift after "ESC [",
// Ctrl after "ESC O").
std::optional<Extended> rxvtArrow(char final) {
    switch (final) {
    case 'a': return Up;
    case 'b': return Down;
    case 'c': return Right;
    case 'd': return Left;
    default: return std::nullopt;
    }
}

// "ESC [ n ~" and rxvt's "ESC [ n ^" (Ctrl), "$" (Shift), "@" (Ctrl+Shift).
std::string tildeKey(int number, int modifier) {
    switch (number) {
    case 1:
    case 7: return extendedKey(Home, modifier);
    case 2: return extendedKey(Ins, modifier);
    case 3: return extendedKey(Del, modifier);
    case 4:
    case 8: return extendedKey(End, modifier);
    case 5: return extendedKey(PgUp, modifier);
    case 6: return extendedKey(PgDn, modifier);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return extendedKey(functionKey(number - 10), modifier);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return extendedKey(functionKey(number - 11), modifier);
    case 23: return extendedKey(F11, modifier);
    case 24: return extendedKey(F12, modifier);
    default: return {};
    }
}

// Numbers separated by ";"; an empty field is -1. Empty optional for anything else.
std::optional<std::vector<int>> numbers(std::string_view text) {
    std::vector<int> out{-1};
    for (char c : text) {
        if (c == ';') {
            out.push_back(-1);
        } else if (c >= '0' && c <= '9') {
            int& v = out.back();
            if (v < 0) v = 0;
            if (v < 100000) v = v * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    return out;
}

int parameter(const std::vector<int>& p, std::size_t i, int fallback) {
    return i < p.size() && p[i] >= 0 ? p[i] : fallback;
}

// The key of a complete CSI sequence with its parameters and final byte; "" if unknown.
std::string csiKey(const std::vector<int>& p, char final) {
    const int first = parameter(p, 0, 1);
    const int modifier = parameter(p, 1, 1);
    const bool noParameter = p.size() == 1 && p[0] < 0;
    // Cursor and function keys by letter: no parameter, or 1 followed by a modifier.
    if (const auto k = letteredKey(final)) return first == 1 && p.size() <= 2 ? extendedKey(*k, modifier) : "";
    if (const auto k = rxvtArrow(final)) return noParameter ? extendedKey(*k, 1 + ShiftBit) : "";
    switch (final) {
    case 'Z': return noParameter ? key::extended(key::ShiftTab) : "";
    case '~':
        if (p.size() == 3 && p[0] == 27) return characterKey(parameter(p, 2, 0), modifier);  // modifyOtherKeys
        return p.size() <= 2 ? tildeKey(parameter(p, 0, 0), modifier) : "";
    case '^': return p.size() == 1 ? tildeKey(parameter(p, 0, 0), 1 + CtrlBit) : "";
    case '$': return p.size() == 1 ? tildeKey(parameter(p, 0, 0), 1 + ShiftBit) : "";
    case '@': return p.size() == 1 ? tildeKey(parameter(p, 0, 0), 1 + CtrlBit + ShiftBit) : "";
    case 'u': return p.size() <= 2 ? characterKey(parameter(p, 0, 0), modifier) : "";
    default: return {};
    }
}

bool digitsOnly(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Linux console: "ESC [ [ A" to "ESC [ [ E" are F1 to F5.
Parse linuxFunctionKey(std::string_view s) {
    if (s.size() < 4) return incomplete();
    const unsigned char f = static_cast<unsigned char>(s[3]);
    if (f >= 'A' && f <= 'E') return keyOf(4, key::extended(key::F1 + (f - 'A')));
    if (f < 0x20 || f > 0x7E) return swallow(3);
    return swallow(4);
}

// "ESC [" parameters, intermediates, final byte.
Parse controlSequence(std::string_view s) {
    if (s.size() < 3) return incomplete();
    if (s[2] == '[') return linuxFunctionKey(s);
    std::size_t i = 2;
    for (; i < s.size(); ++i) {
        if (i >= LongestSequence) return overlong(i);
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b >= 0x40 && b <= 0x7E) break;
        if (b == '$' && i > 2 && digitsOnly(s.substr(2, i - 2))) break;  // rxvt Shift+key
        if (b < 0x20 || b > 0x7E) return i == 2 ? keyOf(1, byteKey(key::Esc)) : swallow(i);
    }
    if (i == s.size()) return incomplete();
    const std::size_t length = i + 1;
    const auto p = numbers(s.substr(2, i - 2));
    if (!p) return swallow(length);
    std::string k = csiKey(*p, s[i]);
    return k.empty() ? swallow(length) : keyOf(length, std::move(k));
}

// "ESC O" final byte, possibly after a modifier (older xterms): cursor keys in
// application mode, F1 to F4, the keypad in application mode, rxvt's Ctrl+arrows.
Parse singleShift(std::string_view s) {
    if (s.size() < 3) return incomplete();
    std::size_t i = 2;
    for (; i < s.size(); ++i) {
        if (i >= LongestSequence) return overlong(i);
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b >= 0x40 && b <= 0x7E) break;
        if ((b < '0' || b > '9') && b != ';') return i == 2 ? keyOf(1, byteKey(key::Esc)) : swallow(i);
    }
    if (i == s.size()) return incomplete();
    const std::size_t length = i + 1;
    const auto p = numbers(s.substr(2, i - 2));
    const int modifier = p && !p->empty() ? parameter(*p, p->size() - 1, 1) : 1;
    const char f = s[i];
    std::string k;
    if (const auto lettered = letteredKey(f)) {
        k = extendedKey(*lettered, modifier);
    } else if (const auto arrow = rxvtArrow(f)) {
        k = extendedKey(*arrow, 1 + CtrlBit);
    }
    switch (f) {
    case 'M': k = byteKey(key::Enter); break;  // keypad Enter
    case 'I': k = byteKey(key::Tab); break;
    case 'j': k = "*"; break;
    case 'k': k = "+"; break;
    case 'l': k = ","; break;
    case 'm': k = "-"; break;
    case 'n': k = "."; break;
    case 'o': k = "/"; break;
    case 'X': k = "="; break;
    default:
        if (f >= 'p' && f <= 'y') k = byteKey('0' + (f - 'p'));
        break;
    }
    return k.empty() ? swallow(length) : keyOf(length, std::move(k));
}

Parse escapeSequence(std::string_view s) {
    if (s.size() < 2) return incomplete();
    if (s[1] == '[') return controlSequence(s);
    if (s[1] == 'O') return singleShift(s);
    // ESC followed by anything else (another ESC, or Alt held with a key) is the
    // ESC key; what follows is read as keys of its own.
    return keyOf(1, byteKey(key::Esc));
}

// A UTF-8 character: the CP437 byte with the same glyph, or nothing.
Parse utf8Character(std::string_view s) {
    const unsigned char lead = static_cast<unsigned char>(s[0]);
    std::size_t more = 0;
    char32_t cp = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2, cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3, cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return swallow(1);  // a stray continuation byte or an invalid lead
    }
    for (std::size_t k = 1; k <= more; ++k) {
        if (k >= s.size()) return incomplete();
        const unsigned char c = static_cast<unsigned char>(s[k]);
        const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
        if (c < lo || c > hi) return swallow(1);  // what follows is read afresh
        cp = (cp << 6) | (c & 0x3F);
    }
    const int b = unicodeToCp437High(cp);
    return b >= 0 ? keyOf(more + 1, byteKey(b)) : swallow(more + 1);
}

Parse front(std::string_view s) {
    const unsigned char b = static_cast<unsigned char>(s[0]);
    switch (b) {
    case Esc: return escapeSequence(s);
    case '\r': return keyOf(s.size() > 1 && s[1] == '\n' ? 2 : 1, byteKey(key::Enter));  // CR LF is one Enter
    case '\n': return keyOf(1, byteKey(key::Enter));
    case 0x08:
    case 0x7F: return keyOf(1, byteKey(key::Backspace));
    case 0x00: return swallow(1);  // Ctrl+Space would read as the start of an extended key
    default: break;
    }
    if (b < 0x80) return keyOf(1, byteKey(b));
    return utf8Character(s);
}

// The front of bytes that have waited past the timeout without completing.
Parse timedOut(std::string_view s) {
    if (s[0] == Esc) {
        // ESC alone, or ESC then "[" or "O": the keys typed, one by one.
        if (s.size() <= 2) return keyOf(1, byteKey(key::Esc));
        return swallow(s.size());  // a sequence cut short: never leak its pieces as keys
    }
    return swallow(1);  // an unfinished UTF-8 character
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Time now) {
    if (bytes.empty()) return;
    // Bytes held back that timed out before these arrived are resolved first, so
    // that a later key cannot complete them into a sequence.
    if (now - lastArrival_ >= escapeTimeout) {
        while (!pending().empty()) {
            if (discarding_) {  // the rest of an overlong sequence of that burst
                skipOverlongRest();
                continue;
            }
            Parse p = front(pending());
            if (p.kind == Parse::Incomplete) p = timedOut(pending());
            take(p.length, p.kind == Parse::Overlong);
            if (p.kind == Parse::Key) ready_.push_back(std::move(p.key));
        }
        discarding_ = false;  // an overlong sequence ends with its burst
    }
    pending_.append(bytes);
    lastArrival_ = now;
}

std::string KeyDecoder::next(Time now) {
    if (!ready_.empty()) {
        std::string k = std::move(ready_.front());
        ready_.pop_front();
        return k;
    }
    while (!pending().empty()) {
        if (discarding_) {
            skipOverlongRest();
            continue;
        }
        Parse p = front(pending());
        if (p.kind == Parse::Incomplete) {
            if (now - lastArrival_ < escapeTimeout) return {};
            p = timedOut(pending());
        }
        take(p.length, p.kind == Parse::Overlong);
        if (p.kind == Parse::Key) return p.key;
    }
    return {};
}

std::string_view KeyDecoder::pending() const { return std::string_view(pending_).substr(head_); }

void KeyDecoder::take(std::size_t length, bool overlong) {
    if (overlong) discarding_ = true;
    head_ += length;
    // Taken bytes are let go of in large pieces: erasing each key's bytes from the
    // front would copy the rest every time.
    if (head_ == pending_.size()) {
        pending_.clear();
        head_ = 0;
    } else if (head_ >= 4096 && head_ * 2 >= pending_.size()) {
        pending_.erase(0, head_);
        head_ = 0;
    }
}

// The parameter and intermediate bytes of an overlong sequence, then its final byte.
void KeyDecoder::skipOverlongRest() {
    const std::string_view s = pending();
    std::size_t n = 0;
    while (n < s.size() && static_cast<unsigned char>(s[n]) >= 0x20 && static_cast<unsigned char>(s[n]) <= 0x3F) ++n;
    if (n < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[n]);
        if (b >= 0x40 && b <= 0x7E) ++n;  // the final byte ends it
        discarding_ = false;              // anything else is read afresh
    }
    take(n);
}

std::optional<KeyDecoder::Time> KeyDecoder::deadline() const {
    if (pending().empty()) return std::nullopt;
    return lastArrival_ + escapeTimeout;
}

}  // namespace zv
