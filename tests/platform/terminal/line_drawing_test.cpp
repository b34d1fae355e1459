// On an 8-bit terminal the frames, blocks and arrows of code page 437 are drawn with
// the terminal's own line-drawing characters; a glyph given the wrong one draws a
// broken frame (a corner where a tee belongs), and a byte given one that should
// have none draws a box piece in the middle of a name.
#include "platform/terminal/line_drawing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {
namespace {

// Until a terminal is started ncurses' line-drawing table holds nothing, and
// every ACS_ name reads 0; each letter's entry is given a value of its own here,
// so that a glyph given another character than its own is seen.
class LineDrawingTest : public ::testing::Test {
protected:
    static constexpr int Letters = 128;  // the table's size: one entry for each 7-bit letter
    void SetUp() override {
        std::copy(acs_map, acs_map + Letters, kept_.begin());
        for (int letter = 0; letter < Letters; ++letter) acs_map[letter] = static_cast<chtype>(0x10000 + letter);
    }
    void TearDown() override { std::copy(kept_.begin(), kept_.end(), acs_map); }

private:
    std::array<chtype, Letters> kept_{};
};

std::string hex(int byte) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", byte);
    return buf;
}

TEST_F(LineDrawingTest, EachBoxBlockAndArrowGlyphHasItsCharacterAndEveryOtherByteNone) {
    ASSERT_NE(ACS_VLINE, ACS_HLINE) << "the line-drawing table was not filled";
    // Each character and the glyphs drawn with it: single and double lines and their mixes share one.
    const std::vector<std::pair<chtype, std::string_view>> drawn = {
        {ACS_VLINE, "\xB3\xBA"},                  // │ ║
        {ACS_HLINE, "\xC4\xCD"},                  // ─ ═
        {ACS_ULCORNER, "\xDA\xC9\xD5\xD6"},       // ┌ ╔ ╒ ╓
        {ACS_URCORNER, "\xBF\xBB\xB8\xB7"},       // ┐ ╗ ╕ ╖
        {ACS_LLCORNER, "\xC0\xC8\xD4\xD3"},       // └ ╚ ╘ ╙
        {ACS_LRCORNER, "\xD9\xBC\xBE\xBD"},       // ┘ ╝ ╛ ╜
        {ACS_LTEE, "\xC3\xCC\xC6\xC7"},           // ├ ╠ ╞ ╟
        {ACS_RTEE, "\xB4\xB9\xB5\xB6"},           // ┤ ╣ ╡ ╢
        {ACS_TTEE, "\xC2\xCB\xD1\xD2"},           // ┬ ╦ ╤ ╥
        {ACS_BTEE, "\xC1\xCA\xCF\xD0"},           // ┴ ╩ ╧ ╨
        {ACS_PLUS, "\xC5\xCE\xD7\xD8"},           // ┼ ╬ ╫ ╪
        {ACS_BLOCK, "\xDB\xDC\xDD\xDE\xDF\xFE"},  // █ ▄ ▌ ▐ ▀ ■
        {ACS_CKBOARD, "\xB0\xB1\xB2"},            // ░ ▒ ▓
        {ACS_RARROW, "\x10\x1A"},                 // ► →
        {ACS_LARROW, "\x11\x1B"},                 // ◄ ←
        {ACS_UARROW, "\x18\x1E"},                 // ↑ ▲
        {ACS_DARROW, "\x19\x1F"},                 // ↓ ▼
        {ACS_DIAMOND, "\x04"},                    // ♦
        {ACS_BULLET, "\x07\xF9\xFA"},             // • ∙ ·
        {ACS_DEGREE, "\xF8"},                     // °
        {ACS_PLMINUS, "\xF1"},                    // ±
        {ACS_GEQUAL, "\xF2"},                     // ≥
        {ACS_LEQUAL, "\xF3"},                     // ≤
        {ACS_PI, "\xE3"},                         // π
        {ACS_STERLING, "\x9C"},                   // £
    };
    std::array<chtype, 256> expected{};
    for (const auto& [character, glyphs] : drawn)
        for (char glyph : glyphs) expected[static_cast<unsigned char>(glyph)] = character;

    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(lineDrawing(static_cast<std::uint8_t>(byte)), expected[static_cast<std::size_t>(byte)])
            << "glyph " << hex(byte);
}

}  // namespace
}  // namespace zv
