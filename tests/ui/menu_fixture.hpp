#pragma once
// A MenuBox call on fakes, with a look at the screen as it stood at each key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_keyboard.hpp"
#include "fakes/key_texts.hpp"
#include "platform/terminal/text_screen.hpp"
#include "ui/field_editor.hpp"
#include "ui/menu_box.hpp"

namespace zv::test {

// Passes the scripted keys on and keeps a copy of the screen as the user saw it
// when each key was pressed.
class TappedKeyboard : public Keyboard {
public:
    TappedKeyboard(FakeKeyboard& keys, const TextScreen& screen) : keys_(keys), screen_(screen) {}
    std::string poll() override { return tap(keys_.poll()); }
    std::string waitKey(double seconds) override { return tap(keys_.waitKey(seconds)); }
    std::vector<TextScreen> seen;

private:
    std::string tap(std::string k) {
        if (!k.empty()) seen.push_back(screen_);
        return k;
    }
    FakeKeyboard& keys_;
    const TextScreen& screen_;
};

class MenuFixture : public ::testing::Test {
protected:
    FakeClock clock;
    FakeKeyboard keys{clock};
    TextScreen screen;
    MenuState menu;
    TappedKeyboard tapped{keys, screen};

    void run() { menuBox(menu, screen, tapped, clock); }

    // The main menu bar as the program fills it.
    void mainMenu(int start = 1) {
        const char* names[] = {"ACTIVATE", "DIALER", "LOG", "SETTINGS", "QUIT"};
        for (int i = 1; i <= 5; ++i) {
            menu.items[i] = names[i - 1];
            menu.help[i] = std::string("About ") + names[i - 1];
        }
        menu.help[0] = "Use the arrow keys";
        menu.count = 5;
        menu.slot = 1;
        menu.result[1] = start;
        menu.menuStyle = style::Bar;
        menu.title = "MAIN MENU";
    }

    // Form fields: (kind, value) at rows 10, 12, 14... column 40.
    void form(const std::vector<std::pair<int, std::string>>& fields, int start = 1) {
        menu.count = static_cast<int>(fields.size());
        for (int i = 1; i <= menu.count; ++i) {
            menu.kind[i] = fields[i - 1].first;
            menu.items[i] = fields[i - 1].second;
            menu.help[i] = "Field " + std::to_string(i);
            menu.itemRow[i] = 8 + 2 * i;
            menu.itemCol[i] = 40;
        }
        menu.help[0] = "Press [ESC] when done";
        menu.slot = 3;
        menu.result[3] = start;
        menu.menuStyle = style::Form;
        menu.title = "SETTINGS";
    }

    // One field on a form of its own, at row 10, column 40.
    void oneField(int kind, const std::string& value, const std::string& help = "Type it") {
        form({{kind, value}});
        menu.help[1] = help;
    }

    std::string text(int row, int col, int length) const { return screen.rowText(row, col, col + length - 1); }
    static bool coloured(const TextScreen& s, int row, int col, int length, int fg, int bg) {
        for (int c = col; c < col + length; ++c)
            if (s.cell(row, c).fg != fg || s.cell(row, c).bg != bg) return false;
        return true;
    }
    bool coloured(int row, int col, int length, int fg, int bg) const {
        return coloured(screen, row, col, length, fg, bg);
    }
    // The screen as it stood when the last scripted key was pressed.
    const TextScreen& beforeLastKey() const { return tapped.seen.back(); }

    void expectHelpAndKindsCleared() const {
        for (const auto& h : menu.help) ASSERT_TRUE(h.empty());
        for (int k : menu.kind) ASSERT_EQ(k, 0);
    }
};

}  // namespace zv::test
