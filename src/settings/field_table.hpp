#pragma once
// The SETTINGS form's layout: a heading and one field for each setting the form
// edits, in the order of the settings file.
//
// How this works: the form prints the heading and every field's prompt so that it
// ends just before the field's column, then hands the fields to MenuBox as items.
// A field's item number is its setting's line in the file, so the items, the
// settings texts and the file's lines share one numbering.
#include <array>
#include <cstddef>
#include <string_view>

#include "settings/settings_values.hpp"
#include "ui/menu_state.hpp"

namespace zv {

// The heading above the fields; it ends just before the column.
struct FormHeading {
    int row;
    int column;
    std::string_view text;
};

inline constexpr FormHeading SettingsHeading{.row = 4, .column = 78, .text = "<<HARDWARE INFORMATION>>"};

// One field of the settings form.
struct FieldDef {
    Setting setting;
    int row;
    int column;  // where the value starts; the prompt ends just before it
    int kind;    // a fieldkind:: value
    int width;
    std::string_view prompt;
    std::string_view help;  // for a choice field the text after ": " lists the choices
};

inline constexpr std::array<FieldDef, FormSettingCount> FieldTable{{
    {.setting = Setting::ComPort,
     .row = 6,
     .column = 40,
     .kind = fieldkind::Choice,
     .width = 1,
     .prompt = "COMM PORT [1]: ",
     .help = "Select the communications port: 1 2 3 4 "},
    {.setting = Setting::InitString,
     .row = 8,
     .column = 40,
     .kind = fieldkind::Text,
     .width = 25,
     .prompt = "MODEM INITIALIZATION [ATV0]: ",
     .help = "Type the initialization string to be sent to the modem"},
    {.setting = Setting::RingCount,
     .row = 10,
     .column = 40,
     .kind = fieldkind::Choice,
     .width = 1,
     .prompt = "RING COUNT [1]: ",
     .help = "select number of rings before call: 1 2 3 4 5 6"},
    {.setting = Setting::CallWait,
     .row = 12,
     .column = 40,
     .kind = fieldkind::Number,
     .width = 3,
     .prompt = "NOTIFICATION CALL WAIT [90]: ",
     .help = "Wait how log before calling the pager number? (in seconds)"},
    {.setting = Setting::PhoneType,
     .row = 14,
     .column = 40,
     .kind = fieldkind::Choice,
     .width = 1,
     .prompt = "PHONE TYPE [T]: ",
     .help = "Select: Tone Pulse "},
    {.setting = Setting::PagerNumber,
     .row = 16,
     .column = 40,
     .kind = fieldkind::Text,
     .width = 15,
     .prompt = "PAGER PHONE #: ",
     .help = "Type the phone number of the pager"},
    {.setting = Setting::LogFileName,
     .row = 18,
     .column = 40,
     .kind = fieldkind::Text,
     .width = 25,
     .prompt = "LOG FILE NAME [ZADOVAZI.LOG]: ",
     .help = "What is the name of the LOG FILE?"},
    {.setting = Setting::DialerFileName,
     .row = 20,
     .column = 40,
     .kind = fieldkind::Text,
     .width = 25,
     .prompt = "DIALER FILE NAME [ZADOVAZI.DIR]: ",
     .help = "What is the name of the DIALER LIST FILE?"},
}};

// The field of a setting the form edits.
constexpr const FieldDef& fieldOf(Setting setting) { return FieldTable[static_cast<std::size_t>(lineOf(setting) - 1)]; }

// The table holds the settings in the file's order, so fieldOf finds each one's row.
constexpr bool inFileOrder() {
    for (std::size_t i = 0; i < FieldTable.size(); ++i)
        if (lineOf(FieldTable[i].setting) != static_cast<int>(i) + 1) return false;
    return true;
}
static_assert(inFileOrder());

}  // namespace zv
