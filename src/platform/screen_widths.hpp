#pragma once
// The widths, from column 1, that the screens blank and draw in, all in one place
// beside the text screen's own width.
//
// How this works: a row is blanked by printing blanks over it from column 1. A
// whole row's blanks stop one short of the screen width, so that printing them
// never reaches the last column: the cursor stays on the row, and the bottom row
// never scrolls the screen. The top two rows are shared: a menu blanks them up to
// column 66, short of its title at column 70; the error screen draws over them up
// to column 70, and what stands further right stays.
#include <cstddef>
#include <string>

#include "platform/text_screen.hpp"

namespace zv {

namespace width {
inline constexpr int Screen = TextScreen::Cols;
inline constexpr int BlankLine = Screen - 1;  // a row's blanks
inline constexpr int MenuRows = 66;           // rows 1 and 2 under a menu
inline constexpr int ErrorRows = 70;          // rows 1 and 2 under the error screen
}  // namespace width

// A text of `count` blanks.
inline std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

}  // namespace zv
