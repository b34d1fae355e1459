#include "log/call_log.hpp"

#include "log/log_list.hpp"
#include "log/purge_prompt.hpp"
#include "ui/menu_box.hpp"
#include "ui/menu_slots.hpp"

namespace zv {

namespace {
// The LOG menu bar, LIST highlighted first every time it is shown.
void showLogMenu(Services& sys, MenuState& menu) {
    menu.slot = menuslot::Log;
    menu.result[menuslot::Log] = LogMenuList;
    menu.menuStyle = style::Bar;
    menu.count = 2;
    menu.title = LogMenuTitle;
    menu.items[1] = "LIST";
    menu.items[2] = "PURGE";
    menu.help[1] = "LIST DATA FILE TO SCREEN";
    menu.help[2] = "PURGE ENTRIES FROM LOG FILE";
    menuBox(menu, sys.screen, sys.keyboard, sys.clock);
}
}  // namespace

void callLog(Services& sys, MenuState& menu, const std::string& logFileName) {
    LogLines lines;  // lives for this visit of the LOG menu only
    for (;;) {
        showLogMenu(sys, menu);
        if (menu.endKey() == key::Esc) return;
        if (menu.endKey() != key::Enter) continue;
        if (menu.current() == LogMenuList) {
            listLog(sys, logFileName, lines);
            continue;
        }
        // PURGE always ends the visit, whether it ran to the end or ESC left it.
        purgeLog(sys, menu, logFileName);
        return;
    }
}

}  // namespace zv
