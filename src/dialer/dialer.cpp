/*
 * Runs the dialing directory as a loop over a list held in memory: the list is loaded once, a page
 * is shown, and the key that ended the page picks the action. A change goes into the vector first,
 * then the whole vector is saved, and the next round draws the page from it again. The page, the
 * form and the remove bar share one MenuState, so each sets up its own fields before it calls
 * menuBox.
 */
#include "dialer/dialer.hpp"

#include <algorithm>

#include "base/blank_text.hpp"
#include "dialer/dialer_call.hpp"
#include "phonelist/dialer_list.hpp"
#include "ui/menu_box.hpp"
#include "ui/menu_slots.hpp"
#include "ui/notice_screen.hpp"
#include "ui/port_check.hpp"

namespace zv {

namespace {

// Twenty entries from row 5 reach down to row 24 and take indexes 1 to 20 of the menu's arrays.
constexpr int PageSize = 20;
constexpr int FirstRow = 5;
constexpr const char* Title = "DIALER";
constexpr const char* Instructions = "ENTER DIAL  INS ADD  F2 EDIT  DEL REMOVE  ESC RETURN";

// One page of the list through MenuBox; returns the ending key. `current` is the
// entry index the highlight is on, before and after.
int showPage(Services& sys, MenuState& menu, const std::vector<DialerEntry>& entries, int& current) {
    sys.screen.color(colour::Normal);
    sys.screen.clear();
    // Rounds down to the start of the page: with 45 entries, current 25 gives first 20 and count
    // 20, and current 44 gives first 40 and count 5.
    const int first = entries.empty() ? 0 : current / PageSize * PageSize;
    const int count = entries.empty() ? 1 : std::min(PageSize, static_cast<int>(entries.size()) - first);
    menu.help[0] = Instructions;
    for (int i = 1; i <= count; ++i) {
        menu.kind[i] = fieldkind::Menu;
        menu.itemRow[i] = FirstRow + i - 1;
        menu.itemCol[i] = 1;
        if (entries.empty()) {
            menu.items[i] = "(THE LIST IS EMPTY: PRESS INS TO ADD A NAME)";
            menu.help[i] = "The dialing directory has no entries yet";
        } else {
            const DialerEntry& e = entries[static_cast<std::size_t>(first + i - 1)];
            menu.items[i] = fitToWidth(e.name, DialerNameWidth) + " " + e.number;
            menu.help[i] = "Dial " + e.name + " at " + e.number;
        }
    }
    menu.slot = menuslot::DialerList;
    menu.title = Title;
    menu.menuStyle = style::Form;
    menu.count = count;
    // The menu counts from 1 within the page: entry 25 on the page from 20 is item 6, and
    // afterwards 20 + 6 - 1 leads back to 25.
    menu.result[menuslot::DialerList] = entries.empty() ? 1 : current - first + 1;
    menuBox(menu, sys.screen, sys.keyboard, sys.clock);
    if (!entries.empty()) current = first + menu.result[menuslot::DialerList] - 1;
    return menu.endKey();
}

// The NAME and NUMBER form; false when the name was left blank.
bool editEntry(Services& sys, MenuState& menu, DialerEntry& entry) {
    TextScreen& s = sys.screen;
    s.color(colour::Normal);
    s.clear();
    s.locate(6, 12);
    s.print("NAME: ");
    s.locate(8, 10);
    s.print("NUMBER: ");
    menu.items[1] = fitToWidth(entry.name, DialerNameWidth);
    menu.items[2] = fitToWidth(entry.number, DialerNumberWidth);
    menu.itemRow[1] = 6;
    menu.itemCol[1] = 18;
    menu.itemRow[2] = 8;
    menu.itemCol[2] = 18;
    menu.slot = menuslot::DialerEntry;
    menu.title = Title;
    menu.menuStyle = style::Form;
    menu.count = 2;
    menu.result[menuslot::DialerEntry] = 1;
    // The texts are filled in before the loop, so an ending key other than ESC brings the form
    // back without resetting them.
    do {
        menu.help[0] = "Press the arrow keys to move the cursor. Press [ESC] when done";
        menu.help[1] = "Type the name of the person or place";
        menu.help[2] = "Type the number to dial: digits and , W T P * #";
        menu.kind[1] = menu.kind[2] = fieldkind::Text;
        menuBox(menu, sys.screen, sys.keyboard, sys.clock);
    } while (menu.endKey() != key::Esc);
    std::string name = withoutBlanksAround(menu.items[1]);
    // A blank name returns before entry is assigned, so an entry being edited stays as it was.
    if (name.empty()) return false;
    entry = DialerEntry{name, dialString(menu.items[2]), ""};
    return true;
}

// A NO/YES bar that opens on NO.
bool confirmRemove(Services& sys, MenuState& menu, const DialerEntry& entry) {
    constexpr int No = 1, Yes = 2;
    for (;;) {
        menu.slot = menuslot::DialerRemove;
        menu.title = " REMOVE ";
        menu.items[No] = "NO";
        menu.items[Yes] = "YES";
        menu.help[No] = menu.help[Yes] = "Remove " + entry.name + " from the list?";
        menu.count = 2;
        // Set on every round, so a key that neither confirms nor cancels brings the bar back on
        // NO.
        menu.result[menuslot::DialerRemove] = No;
        menu.menuStyle = style::Bar;
        menuBox(menu, sys.screen, sys.keyboard, sys.clock);
        if (menu.endKey() == key::Esc) return false;
        if (menu.endKey() == key::Enter) return menu.result[menuslot::DialerRemove] == Yes;
    }
}

void missingFileName(TextScreen& screen, Keyboard& keyboard) {
    noticeScreen(screen, keyboard, "", "Select SETTINGS on the main menu and enter a DIALER FILE NAME");
}

}  // namespace

void dialer(Services& sys, MenuState& menu, const SettingsValues& values, const DerivedSettings& derived) {
    const std::string fileName = withoutBlanksAround(values[Setting::DialerFileName]);
    if (fileName.empty()) {
        missingFileName(sys.screen, sys.keyboard);
        return;
    }
    std::vector<DialerEntry> entries = loadDialerList(sys.files, sys.trap, fileName);
    int current = 0;
    for (;;) {
        const int endKey = showPage(sys, menu, entries, current);
        const int size = static_cast<int>(entries.size());
        // Taken after showPage, which may move current; it is a valid index only while size is
        // above 0, hence the checks below.
        const std::size_t at = static_cast<std::size_t>(current);
        switch (endKey) {
        case key::Esc:
            // Leaving the dialer drops DTR, so the modem lets go of the line.
            sys.serial.closeChannel();
            return;
        case key::Enter:
            if (size > 0) placeCall(sys, derived, entries[at]);
            break;
        case key::Ins: {
            DialerEntry added;
            if (editEntry(sys, menu, added)) {
                entries.push_back(added);
                // size dates from before the push_back, so it is the new entry's index.
                current = size;
                saveDialerList(sys.files, sys.trap, fileName, entries);
            }
            break;
        }
        case key::F2:
            if (size > 0 && editEntry(sys, menu, entries[at])) saveDialerList(sys.files, sys.trap, fileName, entries);
            break;
        case key::Del:
            if (size > 0 && confirmRemove(sys, menu, entries[at])) {
                entries.erase(entries.begin() + current);
                // size still counts the removed entry, so the last index is now size - 2: removing
                // the last of 3 moves current from 2 to 1, and removing a sole entry gives -1,
                // raised to 0.
                current = std::max(0, std::min(current, size - 2));
                saveDialerList(sys.files, sys.trap, fileName, entries);
            }
            break;
        case key::PgUp: current = std::max(0, (current / PageSize - 1) * PageSize); break;
        case key::PgDn:
            // Turns the page only if the next one has an entry: with 40 entries, current 25 stays,
            // as 40 is not below 40.
            if ((current / PageSize + 1) * PageSize < size) current = (current / PageSize + 1) * PageSize;
            break;
        default: break;
        }
    }
}

}  // namespace zv
