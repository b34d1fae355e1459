#include "platform/terminal/line_drawing.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace zv {
namespace {

// Terminals name their line-drawing characters by letters, as the VT100 did ('q' a
// horizontal line, 'x' a vertical one); ncurses gives what the started terminal
// draws for a letter. Beside each row, ncurses' name for its letter.
struct Row {
    char letter;              // the terminal's line-drawing character
    std::string_view glyphs;  // the code page 437 glyphs drawn with it
};

// Single and double lines and their mixes share one character.
constexpr Row Rows[] = {
    {.letter = 'x', .glyphs = "\xB3\xBA"},                  // ACS_VLINE     │ ║
    {.letter = 'q', .glyphs = "\xC4\xCD"},                  // ACS_HLINE     ─ ═
    {.letter = 'l', .glyphs = "\xDA\xC9\xD5\xD6"},          // ACS_ULCORNER  ┌ ╔ ╒ ╓
    {.letter = 'k', .glyphs = "\xBF\xBB\xB8\xB7"},          // ACS_URCORNER  ┐ ╗ ╕ ╖
    {.letter = 'm', .glyphs = "\xC0\xC8\xD4\xD3"},          // ACS_LLCORNER  └ ╚ ╘ ╙
    {.letter = 'j', .glyphs = "\xD9\xBC\xBE\xBD"},          // ACS_LRCORNER  ┘ ╝ ╛ ╜
    {.letter = 't', .glyphs = "\xC3\xCC\xC6\xC7"},          // ACS_LTEE      ├ ╠ ╞ ╟
    {.letter = 'u', .glyphs = "\xB4\xB9\xB5\xB6"},          // ACS_RTEE      ┤ ╣ ╡ ╢
    {.letter = 'w', .glyphs = "\xC2\xCB\xD1\xD2"},          // ACS_TTEE      ┬ ╦ ╤ ╥
    {.letter = 'v', .glyphs = "\xC1\xCA\xCF\xD0"},          // ACS_BTEE      ┴ ╩ ╧ ╨
    {.letter = 'n', .glyphs = "\xC5\xCE\xD7\xD8"},          // ACS_PLUS      ┼ ╬ ╫ ╪
    {.letter = '0', .glyphs = "\xDB\xDC\xDD\xDE\xDF\xFE"},  // ACS_BLOCK     █ ▄ ▌ ▐ ▀ ■
    {.letter = 'a', .glyphs = "\xB0\xB1\xB2"},              // ACS_CKBOARD   ░ ▒ ▓
    {.letter = '+', .glyphs = "\x10\x1A"},                  // ACS_RARROW    ► →
    {.letter = ',', .glyphs = "\x11\x1B"},                  // ACS_LARROW    ◄ ←
    {.letter = '-', .glyphs = "\x18\x1E"},                  // ACS_UARROW    ↑ ▲
    {.letter = '.', .glyphs = "\x19\x1F"},                  // ACS_DARROW    ↓ ▼
    {.letter = '`', .glyphs = "\x04"},                      // ACS_DIAMOND   ♦
    {.letter = '~', .glyphs = "\x07\xF9\xFA"},              // ACS_BULLET    • ∙ ·
    {.letter = 'f', .glyphs = "\xF8"},                      // ACS_DEGREE    °
    {.letter = 'g', .glyphs = "\xF1"},                      // ACS_PLMINUS   ±
    {.letter = 'z', .glyphs = "\xF2"},                      // ACS_GEQUAL    ≥
    {.letter = 'y', .glyphs = "\xF3"},                      // ACS_LEQUAL    ≤
    {.letter = '{', .glyphs = "\xE3"},                      // ACS_PI        π
    {.letter = '}', .glyphs = "\x9C"},                      // ACS_STERLING  £
};

// The rows by glyph, '\0' for a glyph that has no character: one look-up a cell.
constexpr std::array<char, 256> LetterOfGlyph = [] {
    std::array<char, 256> letters{};
    for (const Row& row : Rows)
        for (char glyph : row.glyphs) letters[static_cast<unsigned char>(glyph)] = row.letter;
    return letters;
}();

// A glyph written in two rows would be drawn with the later one's character.
constexpr bool eachGlyphInOneRow() {
    std::size_t written = 0, found = 0;
    for (const Row& row : Rows) written += row.glyphs.size();
    for (char letter : LetterOfGlyph) found += letter != '\0';
    return written == found;
}
static_assert(eachGlyphInOneRow(), "a glyph is in two rows of the line-drawing table");

}  // namespace

chtype lineDrawing(std::uint8_t glyph) {
    const char letter = LetterOfGlyph[glyph];
    return letter == '\0' ? 0 : NCURSES_ACS(letter);
}

}  // namespace zv
