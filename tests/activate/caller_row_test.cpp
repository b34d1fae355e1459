// Row 4 of the waiting screen: who rings, or why the last call is not logged.
#include "activate/caller_row.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zv {
namespace {

// Row 4 while a call rings: the caller wins over CALL NOT LOGGED, which comes back
// once the caller is gone; each is drawn in its own colours, bytes as glyphs.
TEST(CallerRow, RowFourShowsTheRingingCallerBeforeTheLogNotice) {
    const std::string notice = "CALL NOT LOGGED: THE DISK IS FULL";
    const std::string caller = "CALLER: MOM\x1b[2J  5551234";
    struct Case {
        const char* what;
        std::string ringing, logStatus, shown;
        colour::Role colour;
    } cases[] = {
        {"nothing to show", "", "", "", colour::Normal},
        {"the notice alone", "", notice, notice, colour::Highlight},
        {"the caller alone", caller, "", caller, colour::Normal},
        {"both: the caller", caller, notice, caller, colour::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextScreen screen;
        screen.locate(CallerRow, 1);
        screen.print(std::string(79, 'x'));  // what the row showed before
        screen.color(colour::Highlight);     // the colours left by what was drawn last
        drawCallerRow(screen, c.ringing, c.logStatus);
        EXPECT_EQ(screen.rowText(CallerRow, 1, 79), c.shown + std::string(79 - c.shown.size(), ' '));
        if (!c.shown.empty()) {
            EXPECT_EQ(screen.cell(CallerRow, 1).fg, c.colour.fg);
            EXPECT_EQ(screen.cell(CallerRow, 1).bg, c.colour.bg);
        }
        EXPECT_EQ(screen.cell(CallerRow, 79).fg, colour::Normal.fg);
        EXPECT_EQ(screen.cell(CallerRow, 79).bg, colour::Normal.bg);
        EXPECT_EQ(screen.foreground(), colour::Normal.fg);
        EXPECT_EQ(screen.background(), colour::Normal.bg);
    }
    TextScreen screen;
    drawCallerRow(screen, "CALLER: " + std::string(100, 'M'), "");
    EXPECT_EQ(screen.rowText(CallerRow + 1), std::string(80, ' ')) << "a long text stays on its row";
    EXPECT_EQ(screen.cell(CallerRow, 80).ch, ' ');
}

}  // namespace
}  // namespace zv
