// The keys the program sees for what terminals send: one table of sequences
// from xterm, rxvt and the Linux console, with the lone ESC told apart from the
// start of a sequence by time, sequences arriving in pieces, and unknown
// sequences swallowed instead of leaking into a field as letters.
#include "platform/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/case_name.hpp"
#include "platform/terminal/keyboard.hpp"

namespace zv {
namespace {

using std::chrono::milliseconds;

struct Piece {
    int atMs;  // when the bytes arrive
    std::string bytes;
};

struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<std::string> keys;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.what; }

std::string ext(int scan) { return key::extended(scan); }
std::string code(int c) { return std::string(1, static_cast<char>(c)); }
const std::string Esc = code(27), Enter = code(13), Bs = code(8);

// Key texts written readably: <72> for an extended key, ^M for a control, 'x' else.
std::string shown(const std::vector<std::string>& keys) {
    std::string s;
    for (const std::string& k : keys) {
        if (!s.empty()) s += " ";
        if (k.size() == 2 && k[0] == '\0') {
            s += "<" + std::to_string(static_cast<unsigned char>(k[1])) + ">";
        } else if (k.size() == 1 && static_cast<unsigned char>(k[0]) < 0x20) {
            s += "^" + std::string(1, static_cast<char>(k[0] + 0x40));
        } else if (k.size() == 1) {
            const unsigned char c = static_cast<unsigned char>(k[0]);
            s += c < 0x80 ? "'" + k + "'" : "#" + std::to_string(c);
        } else {
            s += "?(" + std::to_string(k.size()) + " bytes)";
        }
    }
    return s;
}

// Feeds the pieces at their times and takes keys every millisecond, as a
// program polling the keyboard does, until well after the last piece.
std::vector<std::string> decode(const std::vector<Piece>& pieces) {
    KeyDecoder d;
    const KeyDecoder::Time t0{};
    std::vector<std::string> keys;
    std::size_t next = 0;
    const int end = pieces.empty() ? 0 : pieces.back().atMs + 200;
    for (int t = 0; t <= end; ++t) {
        while (next < pieces.size() && pieces[next].atMs <= t) d.feed(pieces[next++].bytes, t0 + milliseconds(t));
        for (std::string k = d.next(t0 + milliseconds(t)); !k.empty(); k = d.next(t0 + milliseconds(t)))
            keys.push_back(k);
    }
    return keys;
}

class TerminalSequences : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalSequences, GiveTheProgramsKeys) {
    const Case& c = GetParam();
    EXPECT_EQ(shown(decode(c.pieces)), shown(c.keys));
}

// clang-format off
const Case cases[] = {
    // Ordinary keys; Enter and Backspace whatever the terminal sends
    {"plain letters", {{0, "aZ9 "}}, {"a", "Z", "9", " "}},
    {"CR is Enter", {{0, "\r"}}, {Enter}},
    {"LF is Enter", {{0, "\n"}}, {Enter}},
    {"CR LF together is one Enter", {{0, "\r\n"}}, {Enter}},
    {"two CRs are two Enters", {{0, "\r\r"}}, {Enter, Enter}},
    {"CR, later LF, are two Enters", {{0, "\r"}, {100, "\n"}}, {Enter, Enter}},
    {"DEL is Backspace", {{0, "\x7f"}}, {Bs}},
    {"BS is Backspace", {{0, "\b"}}, {Bs}},
    {"Ctrl-C is 3", {{0, "\x03"}}, {code(3)}},
    {"Tab is 9", {{0, "\t"}}, {code(9)}},
    {"Ctrl-Z is 26, no suspend", {{0, "\x1a"}}, {code(26)}},
    {"NUL (Ctrl-Space) is dropped", {{0, std::string("\0x", 2)}}, {"x"}},

    // The ESC key
    {"lone ESC", {{0, "\x1b"}}, {Esc}},
    {"ESC then [ and nothing more", {{0, "\x1b["}}, {Esc, "["}},
    {"ESC then O and nothing more", {{0, "\x1bO"}}, {Esc, "O"}},
    {"ESC twice", {{0, "\x1b\x1b"}}, {Esc, Esc}},
    {"ESC pressed, then Up", {{0, "\x1b\x1b[A"}}, {Esc, ext(72)}},
    {"ESC typed apart from [ and A", {{0, "\x1b"}, {100, "["}, {200, "A"}}, {Esc, "[", "A"}},
    {"ESC then a letter (Alt held)", {{0, "\x1bx"}}, {Esc, "x"}},
    {"ESC then Enter", {{0, "\x1b\r"}}, {Esc, Enter}},
    {"ESC [ then a control byte", {{0, "\x1b[\x03"}}, {Esc, "[", code(3)}},
    {"ESC repeating while held", {{0, "\x1b"}, {33, "\x1b"}, {66, "\x1b"}}, {Esc, Esc, Esc}},

    // xterm CSI
    {"xterm Up", {{0, "\x1b[A"}}, {ext(72)}},
    {"xterm Down", {{0, "\x1b[B"}}, {ext(80)}},
    {"xterm Right", {{0, "\x1b[C"}}, {ext(77)}},
    {"xterm Left", {{0, "\x1b[D"}}, {ext(75)}},
    {"xterm Home", {{0, "\x1b[H"}}, {ext(71)}},
    {"xterm End", {{0, "\x1b[F"}}, {ext(79)}},
    {"VT220 Home", {{0, "\x1b[1~"}}, {ext(71)}},
    {"Ins", {{0, "\x1b[2~"}}, {ext(82)}},
    {"Del", {{0, "\x1b[3~"}}, {ext(83)}},
    {"VT220 End", {{0, "\x1b[4~"}}, {ext(79)}},
    {"PgUp", {{0, "\x1b[5~"}}, {ext(73)}},
    {"PgDn", {{0, "\x1b[6~"}}, {ext(81)}},
    {"F5", {{0, "\x1b[15~"}}, {ext(63)}},
    {"F6 to F10", {{0, "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}}, {ext(64), ext(65), ext(66), ext(67), ext(68)}},
    {"F11 F12", {{0, "\x1b[23~\x1b[24~"}}, {ext(133), ext(134)}},
    {"Ctrl+Left", {{0, "\x1b[1;5D"}}, {ext(115)}},
    {"Ctrl+Right", {{0, "\x1b[1;5C"}}, {ext(116)}},
    {"Ctrl+Home Ctrl+End", {{0, "\x1b[1;5H\x1b[1;5F"}}, {ext(119), ext(117)}},
    {"Ctrl+PgUp Ctrl+PgDn", {{0, "\x1b[5;5~\x1b[6;5~"}}, {ext(132), ext(118)}},
    {"Shift+Up is Up", {{0, "\x1b[1;2A"}}, {ext(72)}},
    {"Alt+Left", {{0, "\x1b[1;3D"}}, {ext(155)}},
    {"Shift+F1", {{0, "\x1b[1;2P"}}, {ext(84)}},
    {"Ctrl+F5", {{0, "\x1b[15;5~"}}, {ext(98)}},
    {"Alt+F10", {{0, "\x1b[21;3~"}}, {ext(113)}},
    {"Shift+Tab", {{0, "\x1b[Z"}}, {ext(15)}},
    {"modifyOtherKeys Ctrl+C", {{0, "\x1b[27;5;99~"}}, {code(3)}},
    {"modifyOtherKeys Enter", {{0, "\x1b[27;2;13~"}}, {Enter}},
    {"CSI u Enter, Ctrl+C, Backspace", {{0, "\x1b[13u\x1b[99;5u\x1b[127u"}}, {Enter, code(3), Bs}},
    {"Ctrl+@ reported by code is dropped", {{0, "\x1b[64;5ux"}}, {"x"}},

    // SS3
    {"SS3 F1 to F4", {{0, "\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {ext(59), ext(60), ext(61), ext(62)}},
    {"SS3 arrows", {{0, "\x1bOA\x1bOB\x1bOC\x1bOD"}}, {ext(72), ext(80), ext(77), ext(75)}},
    {"SS3 Home End", {{0, "\x1bOH\x1bOF"}}, {ext(71), ext(79)}},
    {"keypad Enter", {{0, "\x1bOM"}}, {Enter}},
    {"keypad digits and signs", {{0, "\x1bOp\x1bOy\x1bOk\x1bOm"}}, {"0", "9", "+", "-"}},
    {"old xterm Ctrl+F1", {{0, "\x1bO5P"}}, {ext(94)}},

    // rxvt
    {"rxvt Home End", {{0, "\x1b[7~\x1b[8~"}}, {ext(71), ext(79)}},
    {"rxvt F1 to F4", {{0, "\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}}, {ext(59), ext(60), ext(61), ext(62)}},
    {"rxvt Shift+Ins", {{0, "\x1b[2$"}}, {ext(82)}},
    {"rxvt Ctrl+PgUp", {{0, "\x1b[5^"}}, {ext(132)}},
    {"rxvt Ctrl+Left", {{0, "\x1bOd"}}, {ext(115)}},
    {"rxvt Shift+Up", {{0, "\x1b[a"}}, {ext(72)}},

    // Linux console
    {"console F1 to F5", {{0, "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}}, {ext(59), ext(60), ext(61), ext(62), ext(63)}},
    {"console Home End", {{0, "\x1b[1~\x1b[4~"}}, {ext(71), ext(79)}},
    {"console keypad 5 is no key", {{0, "\x1b[Gx"}}, {"x"}},

    // Sequences arriving in pieces
    {"Up split after ESC", {{0, "\x1b"}, {5, "[A"}}, {ext(72)}},
    {"Up in three pieces", {{0, "\x1b"}, {5, "["}, {10, "A"}}, {ext(72)}},
    {"Ctrl+Left split in the parameters", {{0, "\x1b[1;"}, {8, "5D"}}, {ext(115)}},
    {"F5 split in its number", {{0, "\x1b[1"}, {10, "5~"}}, {ext(63)}},
    {"console F1 split", {{0, "\x1b[["}, {10, "A"}}, {ext(59)}},
    {"keys around a sequence", {{0, "ab\x1b[Bc"}}, {"a", "b", ext(80), "c"}},
    {"many keys in one read", {{0, "\x1b[A\x1b[A\r\x1b[C"}}, {ext(72), ext(72), Enter, ext(77)}},

    // Unknown or broken sequences are swallowed whole
    {"bracketed paste marks", {{0, "\x1b[200~hi\x1b[201~"}}, {"h", "i"}},
    {"device attributes reply", {{0, "\x1b[?1;2c"}}, {}},
    {"unknown number", {{0, "\x1b[99~x"}}, {"x"}},
    {"unknown SS3", {{0, "\x1bOzx"}}, {"x"}},
    {"unknown modified letter", {{0, "\x1b[2;5Ax"}}, {"x"}},
    {"unknown console key", {{0, "\x1b[[Zx"}}, {"x"}},
    {"focus report", {{0, "\x1b[I\x1b[O"}}, {}},
    {"long garbage parameters", {{0, "\x1b[" + std::string(100, '1') + "~x"}}, {"x"}},
    {"sequence cut short, then a key", {{0, "\x1b[1;5"}, {100, "x"}}, {"x"}},
    {"sequence broken by a new one", {{0, "\x1b[1\x1b[A"}}, {ext(72)}},

    // UTF-8 from the terminal: the CP437 byte of the same glyph, or nothing
    {"e acute", {{0, "\xc3\xa9"}}, {code(0x82)}},
    {"box corner", {{0, "\xe2\x95\x94"}}, {code(0xC9)}},
    {"pound and micro", {{0, "\xc2\xa3\xc2\xb5"}}, {code(0x9C), code(0xE6)}},
    {"euro has no byte", {{0, "\xe2\x82\xacx"}}, {"x"}},
    {"smiley is not Ctrl-A", {{0, "\xe2\x98\xbax"}}, {"x"}},
    {"emoji has no byte", {{0, "\xf0\x9f\x98\x80x"}}, {"x"}},
    {"UTF-8 split", {{0, "\xc3"}, {5, "\xa9"}}, {code(0x82)}},
    {"stray continuation byte", {{0, "\xa9x"}}, {"x"}},
    {"lead byte then ASCII", {{0, "\xc3x"}}, {"x"}},
    {"Latin-1 byte then ASCII", {{0, "\xe9x"}}, {"x"}},
    {"lead byte left alone", {{0, "\xc3"}, {100, "x"}}, {"x"}},
    {"overlong slash", {{0, "\xc0\xaf\xe0\x80\xafx"}}, {"x"}},

    // The PC keyboard's codes for the cursor and function keys with Ctrl or Alt
    {"Ctrl with Up, Down, Ins, Del",
     {{0, "\x1b[1;5A\x1b[1;5B\x1b[2;5~\x1b[3;5~"}},
     {ext(141), ext(145), ext(146), ext(147)}},
    {"Alt with the other cursor keys",
     {{0, "\x1b[1;3H\x1b[1;3A\x1b[5;3~\x1b[1;3C\x1b[1;3F\x1b[1;3B\x1b[6;3~\x1b[2;3~\x1b[3;3~"}},
     {ext(151), ext(152), ext(153), ext(157), ext(159), ext(160), ext(161), ext(162), ext(163)}},
    {"F11 and F12 with Shift, Ctrl, Alt",
     {{0, "\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~"}},
     {ext(135), ext(136), ext(137), ext(138), ext(139), ext(140)}},
};
// clang-format on

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(KeyDecoder, TerminalSequences, ::testing::ValuesIn(cases), caseName);

// Polls as the terminal does: every 10 ms, or sooner when the decoder's deadline
// comes first. Returns when the first key came out, in ms after t0, or -1.
int firstKeyAt(KeyDecoder& d, KeyDecoder::Time t0, int fromMs) {
    for (int t = fromMs; t < 1000;) {
        if (!d.next(t0 + milliseconds(t)).empty()) return t;
        int step = 10;
        if (auto dl = d.deadline()) {
            const auto until = std::chrono::duration_cast<milliseconds>(*dl - t0).count();
            if (until > t && until - t < step) step = static_cast<int>(until - t);
        }
        t += step;
    }
    return -1;
}

TEST(KeyDecoderTiming, ALoneEscIsDeliveredWithin50ms) {
    KeyDecoder d;
    const KeyDecoder::Time t0{};
    d.feed("\x1b", t0);
    const int at = firstKeyAt(d, t0, 0);
    EXPECT_GE(at, 10) << "too early to tell an ESC key from the start of a sequence";
    EXPECT_LE(at, 50);
}

TEST(KeyDecoderTiming, NothingIsHeldBackButAnUnfinishedSequence) {
    KeyDecoder d;
    const KeyDecoder::Time t0{};
    d.feed("\x1b[A", t0);
    EXPECT_EQ(d.next(t0), ext(72));
    EXPECT_FALSE(d.deadline().has_value());
    d.feed("\x1b[", t0);
    EXPECT_EQ(d.next(t0), "");
    ASSERT_TRUE(d.deadline().has_value());
    EXPECT_LE(*d.deadline() - t0, milliseconds(50));
}

TEST(KeyDecoderTiming, BytesThatTimedOutBeforeMoreArrivedStayKeysOfTheirOwn) {
    // The program was busy and did not look while ESC waited; "[A" typed much
    // later must not complete it into an Up.
    KeyDecoder d;
    const KeyDecoder::Time t0{};
    d.feed("\x1b", t0);
    d.feed("[A", t0 + milliseconds(200));
    std::vector<std::string> keys;
    for (std::string k = d.next(t0 + milliseconds(200)); !k.empty(); k = d.next(t0 + milliseconds(200)))
        keys.push_back(k);
    EXPECT_EQ(shown(keys), shown({Esc, "[", "A"}));
}

// An unfinished "ESC [" followed by a flood of digits (a stuck paste, line noise)
// is no key: it is dropped up to its final byte, and what follows is read as keys.
// The decoder holds only the start of it, so the work stays linear in its length.
struct Flood {
    const char* what;
    std::string after;  // bytes after the digits, in the same burst
    int laterMs;        // then these bytes, that much later
    std::string later;
    std::vector<std::string> keys;
};

class OverlongSequences : public ::testing::TestWithParam<Flood> {};

TEST_P(OverlongSequences, AreDroppedWithoutLeakingDigits) {
    const Flood& f = GetParam();
    KeyDecoder d;
    const KeyDecoder::Time t0{};
    std::vector<std::string> keys;
    auto take = [&](KeyDecoder::Time t) {
        for (std::string k = d.next(t); !k.empty(); k = d.next(t)) keys.push_back(k);
    };
    // As a terminal's reads deliver it: pieces of 4096 bytes, keys taken after each.
    const std::string flood = "\x1b[" + std::string(2'000'000, '7') + f.after;
    for (std::size_t at = 0; at < flood.size(); at += 4096) {
        d.feed(std::string_view(flood).substr(at, 4096), t0);
        take(t0);
    }
    const auto later = t0 + milliseconds(f.laterMs);
    if (!f.later.empty()) d.feed(f.later, later);
    take(later + milliseconds(100));
    EXPECT_EQ(shown(keys), shown(f.keys)) << f.what;
}

INSTANTIATE_TEST_SUITE_P(KeyDecoder, OverlongSequences,
                         ::testing::Values(Flood{"ended by its final byte, then a key", "~x", 0, "", {"x"}},
                                           Flood{"ended by a control byte, read afresh", "\r", 0, "", {Enter}},
                                           Flood{"never ended; a key typed later is a key", "", 200, "x", {"x"}},
                                           Flood{"an Up after it is an Up", "A\x1b[A", 0, "", {ext(72)}}),
                         test::caseName<Flood>);

// A program busy while a flood arrives reads it only once the next burst comes,
// after the silence that ended the flood's burst: the sequence is still dropped
// whole, and none of its digits become keys.
TEST(KeyDecoderTiming, AnOverlongSequenceReadAfterItsBurstLeaksNoDigits) {
    struct Step {
        int atMs;
        std::string bytes;
        bool takeKeys;  // whether the program looks for keys right after these bytes
    };
    struct Late {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> keys;
    } lateCases[] = {
        {"found too long only then",
         {{0, "\x1b[" + std::string(40, '8') + "\r", false}, {40, "x", true}},
         {Enter, "x"}},
        {"its rest arrived unread",
         {{0, "\x1b[" + std::string(40, '8'), true}, {1, "8888\r", false}, {40, "x", true}},
         {Enter, "x"}},
    };
    for (const Late& c : lateCases) {
        KeyDecoder d;
        const KeyDecoder::Time t0{};
        std::vector<std::string> keys;
        for (const Step& s : c.steps) {
            const auto t = t0 + milliseconds(s.atMs);
            d.feed(s.bytes, t);
            if (s.takeKeys)
                for (std::string k = d.next(t); !k.empty(); k = d.next(t)) keys.push_back(k);
        }
        EXPECT_EQ(shown(keys), shown(c.keys)) << c.what;
    }
}

}  // namespace
}  // namespace zv
