// Fuzz target: the bytes a terminal sends, as the key decoder turns them into key
// texts. Checks that every key is one the program can read (one byte other than
// code 0, or code 0 and a scan code of the PC keyboard's that the program knows),
// that plain printable typing comes through byte for byte, and that the same bytes
// arriving in other pieces at other times (the bursts kept) give the same keys.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/terminal/key_decoder.hpp"

namespace {

using zv::KeyDecoder;
using namespace std::chrono_literals;
using Keys = std::vector<std::string>;

[[noreturn]] void fail(const char* what) { zv::fuzz::fail("key_decoder_fuzz", what); }

// The scan codes the decoder may give: cursor keys, Ins, Del and F1 to F12 alone
// and with Shift, Ctrl or Alt, and Shift+Tab.
bool knownScanCode(int scan) {
    static constexpr int Codes[] = {15,                                                // Shift+Tab
                                    71,  72,  73,  75,  77,  79,  80,  81,  82,  83,   // Home .. Del
                                    119, 141, 132, 115, 116, 117, 145, 118, 146, 147,  // with Ctrl
                                    151, 152, 153, 155, 157, 159, 160, 161, 162, 163,  // with Alt
                                    133, 134, 135, 136, 137, 138, 139, 140};           // F11, F12
    if (scan >= 59 && scan <= 68) return true;                                         // F1 .. F10
    if (scan >= 84 && scan <= 113) return true;  // F1 .. F10 with Shift, Ctrl, Alt
    return std::find(std::begin(Codes), std::end(Codes), scan) != std::end(Codes);
}

void checkKey(const std::string& k) {
    if (k.size() == 1 && k[0] != '\0') return;
    if (k.size() == 2 && k[0] == '\0' && knownScanCode(static_cast<unsigned char>(k[1]))) return;
    fail("a key text the program cannot read");
}

// Every complete key at this time.
void drain(KeyDecoder& d, KeyDecoder::Time now, Keys& keys) {
    for (std::string k = d.next(now); !k.empty(); k = d.next(now)) keys.push_back(k);
}

KeyDecoder::Time start() { return KeyDecoder::Time{} + 1000s; }

// The bytes fed in pieces, a few milliseconds apart (within the escape timeout, so
// one burst) or, where `pause` says so, after a silence longer than it. Draining
// after each piece, except after a CR, whose LF may be the next piece's first byte.
// `bursts` receives the bursts the pieces make, each with the time of its last piece.
Keys piecewise(std::string_view bytes, unsigned seed, std::vector<std::pair<std::string, KeyDecoder::Time>>& bursts) {
    KeyDecoder d;
    Keys keys;
    zv::fuzz::Pieces sizes(seed, 9), gaps(seed * 7 + 1, 8);
    KeyDecoder::Time now = start();
    for (std::size_t at = 0; at < bytes.size();) {
        const std::string_view piece = bytes.substr(at, sizes.next());
        at += piece.size();
        const std::size_t gap = gaps.next();
        const bool pause = gap == 8;
        if (at != piece.size()) now += pause ? KeyDecoder::escapeTimeout + 5ms : std::chrono::milliseconds(gap - 1);
        if (bursts.empty() || pause) bursts.push_back({{}, now});
        bursts.back().first.append(piece);
        bursts.back().second = now;
        d.feed(piece, now);
        if (piece.back() != '\r') drain(d, now, keys);
    }
    drain(d, now + KeyDecoder::escapeTimeout, keys);
    return keys;
}

Keys burstwise(const std::vector<std::pair<std::string, KeyDecoder::Time>>& bursts) {
    KeyDecoder d;
    Keys keys;
    KeyDecoder::Time now = start();
    for (const auto& [bytes, at] : bursts) {
        now = at;
        d.feed(bytes, now);
        drain(d, now, keys);
    }
    drain(d, now + KeyDecoder::escapeTimeout, keys);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.empty()) return 0;

    std::vector<std::pair<std::string, KeyDecoder::Time>> bursts;
    const Keys keys = piecewise(bytes, 1, bursts);
    for (const auto& k : keys) checkKey(k);
    if (keys.size() > bytes.size()) fail("more keys than bytes");
    if (burstwise(bursts) != keys) fail("the bytes in pieces gave other keys than in bursts");
    for (unsigned seed : {2u, static_cast<unsigned>(size) + 7u}) {
        std::vector<std::pair<std::string, KeyDecoder::Time>> other;
        const Keys split = piecewise(bytes, seed, other);
        if (split != burstwise(other)) fail("the bytes in other pieces gave other keys");
    }

    // Plain typing: printable ASCII alone is one key a byte.
    std::string printable;
    for (char c : bytes)
        if (c >= 0x20 && c <= 0x7E) printable += c;
    KeyDecoder typed;
    typed.feed(printable, start());
    Keys typedKeys;
    drain(typed, start(), typedKeys);
    if (typedKeys.size() != printable.size()) fail("printable bytes lost or added");
    for (std::size_t i = 0; i < printable.size(); ++i)
        if (typedKeys[i] != std::string(1, printable[i])) fail("a printable byte changed");
    if (typed.deadline()) fail("printable bytes held back");
    return 0;
}
