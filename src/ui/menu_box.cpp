#include "ui/menu_box.hpp"

#include <string>

#include "base/cp437.hpp"
#include "platform/terminal/screen_widths.hpp"

#include "ui/field_editor.hpp"
#include "ui/key_text.hpp"

namespace zv {

namespace {

const std::string MenuRowBlanks = blanks(width::MenuRows);
constexpr int TitleColumn = 70;  // on row 1
constexpr int DateColumn = 70;   // on row 25

struct Position {
    int row = 0, col = 0;
    bool operator==(const Position&) const = default;
};

// What a navigation or function key does once the typed-key rules passed it by.
enum class Move { None, Next, Previous, End };

Move navigation(int code, int menuStyle) {
    if (menuStyle == style::Form && (code == key::Down || code == key::F7)) return Move::Next;
    if (menuStyle == style::Form && (code == key::Up || code == key::F5)) return Move::Previous;
    if (menuStyle == style::Bar && (code == key::Left || code == key::F9)) return Move::Previous;
    if (menuStyle == style::Bar && (code == key::Right || code == key::F10)) return Move::Next;
    if (code == key::Home || code == key::PgUp || code == key::End || code == key::PgDn) return Move::End;
    if (code >= key::F1 && code <= key::F8) return Move::End;
    if (code == key::Ins || code == key::Del) return Move::End;
    return Move::None;
}

// The working values of one MenuBox call.
class MenuRun {
public:
    MenuRun(MenuState& menu, TextScreen& screen, Keyboard& keyboard, Clock& clock)
        : m_(menu), screen_(screen), keyboard_(keyboard), clock_(clock), editor_(menu, screen) {}

    void run() {
        // The highlight (and a field's marker) shows where the keys act; the
        // terminal's cursor would sit after the date instead.
        screen_.showCursor(false);
        drawFrame();
        drawItems();
        chooseStartingItem();
        keyLoop();
        endCall();
    }

private:
    void drawFrame() {
        screen_.locate(1, 1);
        screen_.print(MenuRowBlanks);
        screen_.locate(2, 1);
        screen_.print(MenuRowBlanks);
        screen_.locate(2, 1);
        screen_.color(colour::Item);
        screen_.print(m_.help[0]);
        screen_.locate(3, 1);
        screen_.color(colour::Normal);
        screen_.print(std::string(width::Screen, glyph::DoubleRule));
        screen_.locate(1, TitleColumn);
        screen_.color(colour::Title);
        screen_.print(m_.title);
        screen_.color(colour::Normal);
    }

    void drawItems() {
        int column = 1;
        for (int i = 1; i <= m_.count; ++i) {
            if (m_.menuStyle == style::Bar) {
                m_.itemCol[i] = column;
                m_.itemRow[i] = 2;
                column += static_cast<int>(m_.items[i].size()) + 2;
            }
            screen_.locate(m_.itemRow[i], m_.itemCol[i]);
            screen_.color(colour::Item);
            screen_.print(m_.items[i]);
            screen_.color(colour::Normal);
            if (m_.menuStyle == style::Bar) m_.kind[i] = fieldkind::Menu;
        }
    }

    void chooseStartingItem() {
        current_ = m_.result[m_.slot];
        // A slot outside the items (never set so by the callers) starts on item 1.
        if (current_ < 1 || current_ > m_.count) current_ = 1;
        litAt_ = positionOf(current_);
        litText_.clear();
        highlight(current_);
    }

    // Makes item n current and shows it so.
    void highlight(int n) {
        if (positionOf(n) != litAt_) {
            screen_.locate(litAt_.row, litAt_.col);
            screen_.color(colour::Item);
            screen_.print(litText_);
            screen_.color(colour::Normal);
        }
        screen_.locate(m_.itemRow[n], m_.itemCol[n]);
        screen_.color(colour::Highlight);
        screen_.print(m_.items[n]);
        screen_.color(colour::Normal);
        litAt_ = positionOf(n);
        litText_ = m_.items[n];
        screen_.locate(1, 1);
        screen_.print(MenuRowBlanks);
        screen_.locate(1, 1);
        screen_.color(colour::Normal);
        screen_.printLine(std::string{glyph::OpenMark, ' '} + m_.help[n] + ' ' + glyph::CloseMark);
        editor_.restart();
        current_ = n;
    }

    // Leaves the current item, keeping its value as edited, for item n.
    void moveTo(int n) {
        if (n < 1) n = m_.count;
        if (n > m_.count) n = 1;
        litText_ = m_.items[current_];
        highlight(n);
    }

    void keyLoop() {
        for (;;) {
            if (m_.kind[current_] == fieldkind::Choice) editor_.choiceStep(current_, keyText_);
            readKey();
            const bool onField = isField(m_.kind[current_]);
            if (m_.menuStyle == style::Form && onField && keyCode_ == key::Enter) keyCode_ = key::Down;

            // Measured against the key code, so an Enter turned into Down is not ordinary.
            const bool ordinary = static_cast<unsigned char>(keyText_.front()) == keyCode_;
            if (ordinary || m_.menuStyle == style::Prompt) {
                if (keyCode_ == key::Enter || keyCode_ == key::Esc) return;
                if (keyCode_ == key::Backspace && onField) {
                    editor_.backspace(current_);
                } else if (onField) {
                    editor_.typedKey(current_, keyText_, keyCode_);
                } else if (firstLetterChoice()) {
                    return;
                }
                continue;
            }
            switch (navigation(keyCode_, m_.menuStyle)) {
            case Move::Next: moveTo(current_ + 1); break;
            case Move::Previous: moveTo(current_ - 1); break;
            case Move::End: return;
            case Move::None: break;
            }
        }
    }

    // Waits until a key arrives, showing the date before the wait and after every
    // wake-up. The wait ends for the key or when the date can change.
    void readKey() {
        keyText_.clear();
        showDate();
        while (keyText_.empty()) {
            keyText_ = keyboard_.waitKey(secondsToDateChange(clock_));
            showDate();
        }
        keyText_ = upperCaseKey(keyText_);
        keyCode_ = keyCodeOf(keyText_);
    }

    void showDate() {
        screen_.locate(TextScreen::Rows, DateColumn);
        screen_.color(colour::Normal);
        screen_.print(shortDateText(clock_.now()));
    }

    // The first item that begins with the key's character is chosen, as by Enter.
    bool firstLetterChoice() {
        for (int i = 1; i <= m_.count; ++i) {
            const std::string& item = m_.items[i];
            if (!item.empty() && static_cast<unsigned char>(item.front()) == keyCode_) {
                moveTo(i);
                keyCode_ = key::Enter;
                return true;
            }
        }
        return false;
    }

    void endCall() {
        screen_.locate(litAt_.row, litAt_.col);
        screen_.color(colour::Normal);
        screen_.print(m_.items[current_]);
        m_.result[m_.slot] = current_;
        m_.result[0] = keyCode_;
        for (auto& h : m_.help) h.clear();
        for (auto& k : m_.kind) k = fieldkind::Menu;
    }

    Position positionOf(int n) const { return {m_.itemRow[n], m_.itemCol[n]}; }

    MenuState& m_;
    TextScreen& screen_;
    Keyboard& keyboard_;
    Clock& clock_;
    FieldEditor editor_;

    int current_ = 1;
    Position litAt_;       // where the highlighted item stands
    std::string litText_;  // its text when it became current
    std::string keyText_;  // the last key, upper-cased
    int keyCode_ = 0;
};

}  // namespace

void menuBox(MenuState& menu, TextScreen& screen, Keyboard& keyboard, Clock& clock) {
    MenuRun(menu, screen, keyboard, clock).run();
}

}  // namespace zv
