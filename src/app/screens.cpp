/*
 * Draws the screens around the menu loop and asks whether to leave. Frame characters are written
 * as code page 437 bytes. The title and failure screens end in a prompt and a key wait, the banner
 * is only handed out as lines for a caller to print, and the QUIT bar works through the shared
 * menu state, which it fills in before each showing.
 */
#include "app/screens.hpp"

#include "base/cp437.hpp"
#include "ui/menu_box.hpp"
#include "ui/menu_slots.hpp"

namespace zv {

namespace {
// Both frames take their width from this: 43 columns between the corners, so a framed text must be
// padded to 43 as well.
const std::string Rule(43, glyph::DoubleRule);
// The QUIT bar's items.
constexpr int QuitNo = 1, QuitYes = 2;
}  // namespace

void titleScreen(Services& sys) {
    TextScreen& s = sys.screen;
    const std::vector<std::string> lines{
        "\xC9" + Rule + "\xBB",
        "\xBA ZADOVAZI!: PHONE CALL NOTIFICATION SYSTEM \xBA",
        "\xBA" + std::string(43, ' ') + "\xBA",
        "\xC8" + Rule + "\xBC",
        "",
        "ZADOVAZI! works with your answering machine and pager to alert you of",
        "incoming calls while you are away from the phone. ",
        "",
        "1) Tell ZADOVAZI! your pager's phone number and modem information.",
        "",
        "2) Leave your answering machine and modem attached to the same phone line. ",
        "",
        "3) ZADOVAZI! will wait until the message has been left and then it will use",
        "   the modem to call your pager.   ZADOVAZI! automatically resets itelf after",
        "   each call and logs the date and time of each incoming call on the screen.",
        "",
        "",
    };
    for (const std::string& line : lines) s.printLine(line);
    s.print("Press any key to continue...");
    s.showCursor(true);  // behind the prompt, where the key is awaited
    waitForKey(sys.keyboard);
}

// Needs only the screen and the keyboard, no error trap; a failure of the screen itself goes on to
// the caller.
void fatalScreen(TextScreen& screen, Keyboard& keyboard, const std::string& text) {
    screen.color(colour::Normal);
    screen.clear();
    screen.printLine("ZADOVAZI has to stop: " + text);
    screen.printLine();
    screen.print("Press any key to end the program...");
    screen.showCursor(true);  // behind the prompt, like every wait for any key
    try {
        waitForKey(keyboard);
    } catch (const std::exception&) {
        // The keyboard itself is gone: end without the key.
    }
}

const std::vector<std::string>& exitBanner() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<std::string> lines{
        "\xC9" + Rule + "\xBB",
        "\xBA ZADOVAZI: PHONE CALL NOTIFICATION SYSTEM  \xBA",
        "\xC8" + Rule + "\xBC",
    };
    return lines;
}

bool quitConfirm(Services& sys, MenuState& menu) {
    for (;;) {
        // The bar opens on NO.
        menu.slot = menuslot::Quit;
        menu.title = "  QUIT ";
        // Items count from 1 here, so entry 0 is left as it was.
        menu.items[QuitNo] = "NO";
        menu.items[QuitYes] = "YES";
        menu.help[QuitNo] = menu.help[QuitYes] = "Are you sure you want to leave the program?";
        menu.count = 2;
        // Set again on each pass, so that whatever a pass ended by another key left here is
        // dropped.
        menu.result[menuslot::Quit] = QuitNo;
        menu.menuStyle = style::Bar;
        // Only Enter answers.
        menuBox(menu, sys.screen, sys.keyboard, sys.clock);
        // Any other key that ends the menu box brings the bar back: it neither quits nor cancels.
        if (menu.endKey() != key::Enter) continue;
        return menu.result[menuslot::Quit] != QuitNo;
    }
}

}  // namespace zv
