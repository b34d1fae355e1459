#pragma once
// Row 4 of ACTIVATE's waiting screen: who rings, or why the last call is not in the
// call log or not paged.
#include <string>

#include "base/colour.hpp"
#include "platform/terminal/text_screen.hpp"

namespace zv {

// The row under the waiting screen's status rows, which nothing else uses.
inline constexpr int CallerRow = 4;

// What row 4 shows. The caller of the call that rings wins over the notice that the
// last call is not in the call log: the caller is there only while the call rings,
// which is when the user looks for it, and the notice, which stays true until a
// call is logged again, comes back as soon as the call is recorded or forgotten.
// The caller is drawn as the list's rows are, the notice as a status line.
struct CallerRowText {
    std::string text;  // empty: the row is blank
    colour::Role colour = colour::Normal;
};
CallerRowText callerRowText(const std::string& ringingCaller, const std::string& logStatus);

// Draws row 4: blanks it over 79 columns, then its text (cut to them); the colours
// are Normal afterwards.
void drawCallerRow(TextScreen& screen, const std::string& ringingCaller, const std::string& logStatus);

}  // namespace zv
