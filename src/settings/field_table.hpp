#pragma once
#include <array>
#include <string_view>

#include "ui/menu_state.hpp"

namespace zv {

// One row of the settings form: a heading (width 0) or a field.
struct FieldDef {
    int row;
    int column;  // where the value starts; the label ends just before it
    int kind;    // a fieldkind:: value; a heading is a Menu item
    int width;
    std::string_view prompt;
    std::string_view help;  // for a choice field the text after ": " lists the choices
};

inline constexpr std::array<FieldDef, 9> FieldTable{{
    {4, 78, fieldkind::Menu, 0, "<<HARDWARE INFORMATION>>", ""},
    {6, 40, fieldkind::Choice, 1, "COMM PORT [1]: ", "Select the communications port: 1 2 3 4 "},
    {8, 40, fieldkind::Text, 25,
     "MODEM INITIALIZATION [ATV0]: ", "Type the initialization string to be sent to the modem"},
    {10, 40, fieldkind::Choice, 1, "RING COUNT [1]: ", "select number of rings before call: 1 2 3 4 5 6"},
    {12, 40, fieldkind::Number, 3,
     "NOTIFICATION CALL WAIT [90]: ", "Wait how log before calling the pager number? (in seconds)"},
    {14, 40, fieldkind::Choice, 1, "PHONE TYPE [T]: ", "Select: Tone Pulse "},
    {16, 40, fieldkind::Text, 15, "PAGER PHONE #: ", "Type the phone number of the pager"},
    {18, 40, fieldkind::Text, 25, "LOG FILE NAME [ZADOVAZI.LOG]: ", "What is the name of the LOG FILE?"},
    {20, 40, fieldkind::Text, 25, "DIALER FILE NAME [ZADOVAZI.DIR]: ", "What is the name of the DIALER LIST FILE?"},
}};

}  // namespace zv
