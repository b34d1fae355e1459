#include "settings/settings_form.hpp"

#include "platform/blank_text.hpp"
#include "settings/config_file.hpp"
#include "settings/field_table.hpp"
#include "ui/menu_box.hpp"
#include "ui/menu_slots.hpp"

namespace zv {

namespace {

constexpr int FieldCount = 8;
constexpr const char* Instructions = "Press the arrow keys to move the cursor. Press [ESC] when done";

// Field n of the form (1..8) is table row n + 1; row 1 is the heading.
const FieldDef& field(int n) { return FieldTable[static_cast<std::size_t>(n)]; }

// Labels and positions; the heading's entries are taken over by the next row.
void drawForm(TextScreen& screen, MenuState& menu) {
    int i = 0;
    for (const FieldDef& def : FieldTable) {
        ++i;
        menu.itemRow[i] = def.row;
        menu.itemCol[i] = def.column;
        menu.kind[i] = def.kind;
        menu.help[i] = std::string(def.help);
        if (!def.prompt.empty()) {
            screen.locate(def.row, def.column - static_cast<int>(def.prompt.size()));
            screen.print(def.prompt);
        }
        menu.items[i] = std::string(static_cast<std::size_t>(def.width), ' ');
        if (def.width == 0) --i;
    }
}

}  // namespace

void settingsForm(Services& sys, MenuState& menu, SettingsValues& values, const std::string& configFile) {
    // The form is drawn over the main menu screen.
    menu.title = "SETTINGS";
    sys.screen.color(colour::Normal);
    drawForm(sys.screen, menu);
    // The values, at their field widths.
    for (int n = 1; n <= FieldCount; ++n) menu.items[n] = fitToWidth(values[n], field(n).width);
    // Editing starts on COMM PORT.
    menu.slot = menuslot::Settings;
    menu.menuStyle = style::Form;
    menu.count = FieldCount;
    menu.result[menuslot::Settings] = 1;
    // Only ESC ends the form; any other ending key resumes on the same field.
    do {
        menu.help[0] = Instructions;
        for (int n = 1; n <= FieldCount; ++n) {
            menu.kind[n] = field(n).kind;
            menu.help[n] = std::string(field(n).help);
        }
        menuBox(menu, sys.screen, sys.keyboard, sys.clock);
    } while (menu.endKey() != key::Esc);
    // Store, keeping leading blanks.
    for (int n = 1; n <= FieldCount; ++n) values[n] = withoutTrailingBlanks(menu.items[n]);
    // Save.
    saveConfig(sys, configFile, values);
}

}  // namespace zv
