#include "settings/settings_form.hpp"

#include "base/blank_text.hpp"
#include "settings/config_file.hpp"
#include "settings/field_table.hpp"
#include "ui/menu_box.hpp"
#include "ui/menu_slots.hpp"

namespace zv {

namespace {

constexpr const char* Instructions = "Press the arrow keys to move the cursor. Press [ESC] when done";

// The MenuBox item of a field: its setting's line in the file.
int itemOf(const FieldDef& def) { return lineOf(def.setting); }

// A prompt that ends just before the column.
void printPrompt(TextScreen& screen, int row, int column, std::string_view prompt) {
    screen.locate(row, column - static_cast<int>(prompt.size()));
    screen.print(prompt);
}

// The heading, the prompts, and each field's position, kind and help.
void drawForm(TextScreen& screen, MenuState& menu) {
    printPrompt(screen, SettingsHeading.row, SettingsHeading.column, SettingsHeading.text);
    for (const FieldDef& def : FieldTable) {
        const int item = itemOf(def);
        menu.itemRow[item] = def.row;
        menu.itemCol[item] = def.column;
        menu.kind[item] = def.kind;
        menu.help[item] = std::string(def.help);
        printPrompt(screen, def.row, def.column, def.prompt);
        menu.items[item] = std::string(static_cast<std::size_t>(def.width), ' ');
    }
}

}  // namespace

void settingsForm(Services& sys, MenuState& menu, SettingsValues& values, const std::string& configFile) {
    // The form is drawn over the main menu screen.
    menu.title = "SETTINGS";
    sys.screen.color(colour::Normal);
    drawForm(sys.screen, menu);
    // The values, at their field widths.
    for (const FieldDef& def : FieldTable) menu.items[itemOf(def)] = fitToWidth(values[def.setting], def.width);
    // Editing starts on COMM PORT.
    menu.slot = menuslot::Settings;
    menu.menuStyle = style::Form;
    menu.count = FormSettingCount;
    menu.result[menuslot::Settings] = itemOf(fieldOf(Setting::ComPort));
    // Only ESC ends the form; any other ending key resumes on the same field.
    do {
        menu.help[0] = Instructions;
        for (const FieldDef& def : FieldTable) {
            menu.kind[itemOf(def)] = def.kind;
            menu.help[itemOf(def)] = std::string(def.help);
        }
        menuBox(menu, sys.screen, sys.keyboard, sys.clock);
    } while (menu.endKey() != key::Esc);
    // Store, keeping leading blanks.
    for (const FieldDef& def : FieldTable) values[def.setting] = withoutTrailingBlanks(menu.items[itemOf(def)]);
    saveConfig(sys.files, sys.trap, configFile, values);
}

}  // namespace zv
