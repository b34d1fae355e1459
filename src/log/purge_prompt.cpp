#include "log/purge_prompt.hpp"

#include "log/date_key.hpp"
#include "log/log_purge.hpp"
#include "ui/menu_box.hpp"
#include "ui/menu_slots.hpp"

namespace zv {

namespace {
bool allBlanks(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// One date prompt. The field stands where the LOG menu left its first item (row 2,
// column 1), so ItemRow and ItemCol are not set; the title stays "  LOG  ".
void askPurgeDate(Services& sys, MenuState& menu) {
    menu.slot = menuslot::PurgeDate;
    menu.result[menuslot::PurgeDate] = 1;
    menu.menuStyle = style::Prompt;
    menu.count = 1;
    menu.items[1] = std::string(PurgeDateWidth, ' ');
    menu.help[1] = PurgeDateHelp;
    menu.kind[1] = fieldkind::DateDash;
    menuBox(menu, sys.screen, sys.keyboard, sys.clock);
}
}  // namespace

void purgeLog(Services& sys, MenuState& menu, const std::string& logFileName) {
    for (;;) {
        askPurgeDate(sys, menu);
        if (menu.endKey() == key::Esc) return;  // nothing has been changed
        if (menu.endKey() == key::Enter && !allBlanks(menu.items[1])) break;
        // Any other ending key, or no date: ask again with a blank field.
    }

    // The LOG menu and the prompt stay on the screen under the message.
    sys.screen.locate(5, 1);
    sys.screen.color(colour::PurgeMessage);
    sys.screen.print(PurgeWaitMessage);
    sys.screen.color(colour::Normal);

    purgeLogFile(sys.files, sys.trap, logFileName, cutoffKey(menu.items[1]));
}

}  // namespace zv
