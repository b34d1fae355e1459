#include "ui/field_editor.hpp"

#include <cstddef>

#include "base/blank_text.hpp"
#include "platform/terminal/keyboard.hpp"
#include "platform/terminal/screen_widths.hpp"
#include "ui/key_text.hpp"

namespace zv {

namespace {

// The blank line the date formatting pads typed text with.
const std::string BlankLine = blanks(width::BlankLine);

// The characters number, date and choice fields accept besides the space.
constexpr std::string_view NumberChars = "01234567890.";

constexpr char Arrow = '\x11';  // the mark after the typed text

// The text cut to the width or filled up with spaces.
std::string fitted(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// The last `width` characters of blanks followed by the text: the text right-aligned.
std::string rightAligned(const std::string& text, std::size_t width) {
    if (text.size() >= width) return text.substr(text.size() - width);
    return std::string(width - text.size(), ' ') + text;
}

std::string formatDate(std::string_view typed, char separator) {
    const std::string u = std::string(typed) + BlankLine;
    return u.substr(0, 2) + separator + u.substr(2, 2) + separator + u.substr(4, 2);
}

// A digit's value; "." and anything else count as 0.
int digitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// Where the choice list starts in a description: two characters after its first ":".
std::size_t choiceListStart(const std::string& description) {
    const std::size_t colon = description.find(':');
    return colon == std::string::npos ? std::string::npos : colon + 2;
}

}  // namespace

std::string formatDateDash(std::string_view typed) { return formatDate(typed, '-'); }
std::string formatDateSlash(std::string_view typed) { return formatDate(typed, '/'); }

std::vector<std::string> choiceList(const std::string& description) {
    constexpr std::size_t MaxChoices = 15;
    std::vector<std::string> choices;
    std::size_t at = choiceListStart(description);
    if (at == std::string::npos) return choices;
    while (at < description.size() && choices.size() < MaxChoices) {
        std::size_t space = description.find(' ', at);
        if (space == std::string::npos) space = description.size();
        // Two blanks in a row give no empty choice.
        if (space > at) choices.push_back(description.substr(at, space - at));
        at = space + 1;
    }
    return choices;
}

bool dateDigitRefused(const std::string& typed, char digit) {
    const std::size_t p = typed.size() + 1;
    const int d = digitValue(digit);
    const int q = typed.empty() ? 0 : digitValue(typed.back());
    if (p == 1 && d > 1) return true;            // month tens digit 0 or 1
    if (p == 2 && q == 1 && d > 2) return true;  // months 10 to 12
    if (p == 3 && d > 3) return true;            // day tens digit 0 to 3
    if (p == 4 && q == 3 && d > 1) return true;  // days 30 and 31
    return false;
}

void FieldEditor::typedKey(int item, const std::string& keyText, int keyCode) {
    const int kind = menu_.kind[item];
    const std::size_t width = menu_.items[item].size();

    // A space goes in at once, past every check below, even past the width.
    if (keyCode == ' ') {
        text_.typed += keyText;
        showAndStore(item);
        return;
    }
    if (kind == fieldkind::Text && (keyCode < 33 || keyCode > 92)) return;
    if (kind != fieldkind::Text && NumberChars.find(static_cast<char>(keyCode)) == std::string_view::npos) return;
    if (text_.typed.size() + keyText.size() > width) {
        screen_.beep();  // the field is full
        return;
    }
    if (kind == fieldkind::DateDash && dateDigitRefused(text_.typed, static_cast<char>(keyCode))) {
        screen_.beep();  // no such month or day
        screen_.beep();
        return;
    }
    text_.typed += keyText;
    showAndStore(item);
}

void FieldEditor::backspace(int item) {
    if (!text_.typed.empty()) text_.typed.pop_back();
    showAndStore(item);
}

void FieldEditor::showAndStore(int item) {
    const int kind = menu_.kind[item];
    const std::size_t width = menu_.items[item].size();

    switch (kind) {
    case fieldkind::Text: text_.display = fitted(text_.typed, width); break;
    case fieldkind::Number: text_.display = rightAligned(text_.typed, width); break;
    case fieldkind::DateDash: text_.display = formatDateDash(text_.typed); break;
    case fieldkind::DateSlash: text_.display = formatDateSlash(text_.typed); break;
    default: break;  // a choice keeps the value its last choice step set
    }

    screen_.locate(menu_.itemRow[item], menu_.itemCol[item]);
    screen_.color(colour::Highlight);
    if (kind == fieldkind::DateDash) {
        screen_.print(text_.display);  // the whole date, whatever the width
    } else {
        screen_.print(fitted(text_.typed + Arrow, width));
        screen_.color(colour::Normal);
    }

    menu_.items[item] = fitted(text_.display, width);
    screen_.color(colour::Normal);
}

void FieldEditor::choiceStep(int item, const std::string& previousKeyText) {
    const std::string& description = menu_.help[item];
    std::string& value = menu_.items[item];
    const std::size_t width = value.size();
    const std::vector<std::string> choices = choiceList(description);
    if (choices.empty()) {
        // Nothing to choose from: the value stays as it is.
        text_.display = value;
        return;
    }

    // The current choice: the last one that the stored value names.
    const std::string shown = withoutTrailingBlanks(value);
    std::size_t current = 0;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].substr(0, width) == shown) current = i;

    if (!previousKeyText.empty()) {
        const int code = keyCodeOf(previousKeyText);
        const bool extended = isExtendedKey(previousKeyText);
        if (extended && (code == key::Left || code == key::F9)) {
            if (current > 0) --current;
        } else if (extended && (code == key::Right || code == key::F10)) {
            if (current + 1 < choices.size()) ++current;
        } else if (isOrdinaryKey(previousKeyText)) {
            // The other choices, from the one after the current round to the one before.
            for (std::size_t step = 1; step < choices.size(); ++step) {
                const std::size_t i = (current + step) % choices.size();
                if (static_cast<unsigned char>(choices[i].front()) == code) {
                    current = i;
                    break;
                }
            }
        }
    }

    value = fitted(choices[current], width);

    // The description again, with the chosen word's first letters in reverse video.
    screen_.locate(1, 3);
    screen_.color(colour::Normal);
    screen_.print(description);
    const std::string chosen = withoutTrailingBlanks(value);
    const std::size_t at = chosen.empty() ? std::string::npos : description.find(chosen, choiceListStart(description));
    if (at != std::string::npos) {
        screen_.locate(1, 3 + static_cast<int>(at));
        screen_.color(colour::Highlight);
        screen_.print(chosen);
    }
    screen_.locate(menu_.itemRow[item], menu_.itemCol[item]);
    screen_.color(colour::Highlight);
    screen_.print(value);
    screen_.color(colour::Normal);

    text_.display = value;
}

}  // namespace zv
