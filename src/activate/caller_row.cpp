/*
 * Redraws one screen row from two candidate texts, choosing the winner first without touching the
 * screen, then blanking and writing.
 */
#include "activate/caller_row.hpp"

#include "base/blank_text.hpp"
#include "platform/terminal/screen_widths.hpp"

namespace zv {

CallerRowText callerRowText(const std::string& ringingCaller, const std::string& logStatus) {
    if (!ringingCaller.empty()) return {ringingCaller, colour::Normal};
    if (!logStatus.empty()) return {logStatus, colour::Highlight};
    return {};
}

void drawCallerRow(TextScreen& screen, const std::string& ringingCaller, const std::string& logStatus) {
    const CallerRowText shown = callerRowText(ringingCaller, logStatus);
    screen.locate(CallerRow, 1);
    screen.color(colour::Normal);
    // Without this, 12 characters drawn over an earlier 30 would leave columns 13 to 30 showing.
    screen.print(blanks(width::BlankLine));
    if (!shown.text.empty()) {
        // Printing the blanks moved the cursor, so the text needs column 1 set again.
        screen.locate(CallerRow, 1);
        screen.color(shown.colour);
        screen.print(shown.text.substr(0, width::BlankLine));
    }
    screen.color(colour::Normal);
}

}  // namespace zv
