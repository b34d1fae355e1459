// The glyph table every screen is drawn through: the box lines, marks and arrows
// the screens use, the graphic glyphs of the control range, and the rule that no
// byte of program text can reach the terminal as a control character.
#include "base/cp437.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

namespace zv {
namespace {

struct Glyph {
    unsigned char byte;
    const char* utf8;
};

TEST(Cp437, TheCharactersTheScreensUseShowTheirGlyphs) {
    const Glyph cases[] = {
        {0xC9, "╔"}, {0xCD, "═"}, {0xBB, "╗"}, {0xBA, "║"}, {0xC8, "╚"}, {0xBC, "╝"}, {0xAF, "»"},
        {0xAE, "«"}, {0x11, "◄"}, {0xB0, "░"}, {0xDB, "█"}, {0xC4, "─"}, {0xB3, "│"}, {0xDA, "┌"},
        {0xD9, "┘"}, {0x81, "ü"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xF8, "°"}, {0xFE, "■"}, {'A', "A"},
        {' ', " "},  {'~', "~"},  {0x7F, "⌂"}, {0x00, " "},
    };
    for (const Glyph& g : cases)
        EXPECT_EQ(cp437ToUtf8(std::string(1, static_cast<char>(g.byte))), g.utf8) << std::hex << int(g.byte);
}

TEST(Cp437, TheControlRangeShowsGraphicGlyphs) {
    EXPECT_EQ(cp437ToUtf8(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 15)),
              "☺☻♥♦♣♠•◘○◙♂♀♪♫☼");
    EXPECT_EQ(cp437ToUtf8("\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"), "►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
}

TEST(Cp437, NoByteIsSentAsAControlCharacter) {
    // An escape byte in a modem reply or a log line draws an arrow, not a sequence.
    EXPECT_EQ(cp437ToUtf8("\x1B[2J"), "←[2J");
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = cp437ToUnicode(static_cast<unsigned char>(b));
        EXPECT_GE(cp, U' ') << b;
        EXPECT_FALSE(cp >= 0x7F && cp < 0xA0) << b;  // DEL and the C1 controls
    }
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (unsigned char c : cp437ToUtf8(all)) EXPECT_GE(c, 0x20) << "raw control byte in the output";
}

TEST(Cp437, EveryVisibleByteHasItsOwnGlyph) {
    std::set<char32_t> seen;
    for (int b = 1; b < 256; ++b) seen.insert(cp437ToUnicode(static_cast<unsigned char>(b)));
    EXPECT_EQ(seen.size(), 255u);  // only 0x00 shares the blank with the space
}

TEST(Cp437, EveryGlyphTakesOneColumn) {
    // A glyph two columns wide would push the rest of its row out of place.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no UTF-8 locale";
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(::wcwidth(static_cast<wchar_t>(cp437ToUnicode(static_cast<unsigned char>(b)))), 1) << b;
    std::setlocale(LC_CTYPE, "C");
}

TEST(Cp437, TypedCharactersOfTheUpperHalfFindTheirByte) {
    EXPECT_EQ(unicodeToCp437High(U'é'), 0x82);
    EXPECT_EQ(unicodeToCp437High(U'╔'), 0xC9);
    EXPECT_EQ(unicodeToCp437High(U'\u00A0'), 0xFF);
    // The control-range glyphs never turn into control keys, nor ASCII into anything.
    EXPECT_EQ(unicodeToCp437High(U'☺'), -1);
    EXPECT_EQ(unicodeToCp437High(U'←'), -1);
    EXPECT_EQ(unicodeToCp437High(U'A'), -1);
    EXPECT_EQ(unicodeToCp437High(U'€'), -1);
    for (int b = 0x80; b < 256; ++b) EXPECT_EQ(unicodeToCp437High(cp437ToUnicode(static_cast<unsigned char>(b))), b);
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

TEST(Cp437Ascii, EveryByteHasAPrintableAsciiStandIn) {
    for (int b = 0; b < 256; ++b) {
        const unsigned char c = static_cast<unsigned char>(cp437ToAscii(static_cast<unsigned char>(b)));
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << b;
        if (b >= 0x20 && b <= 0x7E) {
            EXPECT_EQ(c, b);
        }
    }
    const std::pair<unsigned char, char> samples[] = {{0x82, 'e'}, {0x8E, 'A'}, {0xC9, '+'}, {0xCD, '='},
                                                      {0xB3, '|'}, {0xDB, '#'}, {0x11, '<'}};
    for (auto [byte, ascii] : samples) EXPECT_EQ(cp437ToAscii(byte), ascii) << int(byte);
}

}  // namespace
}  // namespace zv
