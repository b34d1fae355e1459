#pragma once
// The field editor: changes the value of the current item of a MenuBox call when
// that item is an input field (kinds 1 to 5).
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/text_screen.hpp"
#include "ui/menu_state.hpp"

namespace zv {

inline bool isField(int kind) { return kind != fieldkind::Menu; }

// Eight characters MM-DD-YY (or MM/DD/YY) from up to six typed characters; missing
// characters are blanks and characters beyond the sixth do not appear.
std::string formatDateDash(std::string_view typed);
std::string formatDateSlash(std::string_view typed);

// The choices of a choice field: the words after the ": " of its description,
// at most 15. A description without ":" offers no choice.
std::vector<std::string> choiceList(const std::string& description);

// True when a date field must refuse the digit: an impossible tens digit of the
// month or the day, or a month above 12 or a day above 31 in their units digit.
bool dateDigitRefused(const std::string& typed, char digit);

// What has been typed on the current field since it became current, and the
// value the last key produced. Lives for one MenuBox call.
struct FieldText {
    std::string typed;    // TypedText
    std::string display;  // the display text
    void clear() {
        typed.clear();
        display.clear();
    }
};

// Works on item `item` of the menu, which must be a field. Every edit is stored
// in the menu's items at once, always at the field's width.
class FieldEditor {
public:
    FieldEditor(MenuState& menu, TextScreen& screen) : menu_(menu), screen_(screen) {}

    // Another item became current: typing starts a new value.
    void restart() { text_.clear(); }
    // A typed key: keyText (already upper-cased) is what gets appended, keyCode
    // the code of its last character.
    void typedKey(int item, const std::string& keyText, int keyCode);
    void backspace(int item);
    // Run at the top of each pass of the key loop while a choice field is
    // current, with the key text of the previous pass ("" on the first pass).
    void choiceStep(int item, const std::string& previousKeyText);

    const FieldText& text() const { return text_; }

private:
    void showAndStore(int item);

    MenuState& menu_;
    TextScreen& screen_;
    FieldText text_;
};

}  // namespace zv
