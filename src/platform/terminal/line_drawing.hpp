#pragma once
// The box, block and arrow glyphs of code page 437 on an 8-bit terminal, whose
// character set has none of them: the terminal's own line-drawing characters, as
// ncurses names them (ACS_HLINE, ACS_ULCORNER, ...). ncurses draws + - | where a
// terminal has no line-drawing set.

// ncurses' function-like macros (clear, erase, move, ...) would clash with our names.
#ifndef NCURSES_NOMACROS
#define NCURSES_NOMACROS 1
#endif
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

#include <cstdint>

namespace zv {

// The terminal's line-drawing character for a glyph, 0 for a glyph that has none.
// Its value is the started terminal's (ncurses' acs_map).
chtype lineDrawing(std::uint8_t glyph);

}  // namespace zv
