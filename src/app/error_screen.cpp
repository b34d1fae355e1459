#include "app/error_screen.hpp"

#include "base/ascii_case.hpp"
#include "base/cp437.hpp"
#include "platform/terminal/screen_widths.hpp"

namespace zv {

void errorScreen(TextScreen& screen, Keyboard& keyboard, int code, int& answer) {
    const std::string rowBlanks = blanks(width::ErrorRows);
    screen.beep();
    const std::string message = errorMessage(code);
    bool noHighlighted = false;
    for (;;) {
        // The message on row 1, the choice on row 2 with the current answer highlighted.
        screen.locate(1, 1);
        screen.printLine(rowBlanks);
        screen.locate(1, 1);
        screen.printLine(std::string{glyph::OpenMark, ' '} + message + ": TRY AGAIN? " + glyph::CloseMark);
        screen.locate(2, 1);
        if (!noHighlighted) {
            screen.color(colour::Highlight);
            screen.print("YES");
            screen.color(colour::Normal);
            screen.print("  NO");
        } else {
            screen.color(colour::Normal);
            screen.print("YES  ");
            screen.color(colour::Highlight);
            screen.print("NO");
        }
        screen.color(colour::Normal);
        // The key code is the code of the key's last character.
        const std::string k = waitForKey(keyboard);
        const int keyCode = static_cast<unsigned char>(k.back());
        const bool ordinary = k.size() == 1;
        const char upper = ordinary ? upperCaseLetter(k[0]) : k[0];
        // The arrows (whose last characters are capital K and M) switch the choice.
        if (keyCode == key::Left || keyCode == key::Right) noHighlighted = !noHighlighted;
        // Y or N answers at once; Enter takes the highlighted answer.
        if ((ordinary && upper == 'Y') || (keyCode == key::Enter && !noHighlighted)) {
            answer = 0;
            break;
        }
        if ((ordinary && upper == 'N') || (keyCode == key::Enter && noHighlighted)) {
            answer = 1;
            break;
        }
        // Any other key draws the rows again.
    }
    // The answer clears both rows.
    screen.locate(1, 1);
    screen.printLine(rowBlanks);
    screen.printLine(rowBlanks);
}

void ScreenErrorTrap::handle(const PlatformError& failure) {
    if (handling_) throw FatalFailure("a failure while the error screen was showing: " + std::string(failure.what()));
    handling_ = true;
    int answer = 1;
    try {
        errorScreen(screen_, keyboard_, failure.code(), answer);
    } catch (const PlatformError& again) {
        handling_ = false;
        throw FatalFailure(std::string(failure.what()) + "; then, while showing it: " + again.what());
    } catch (...) {
        handling_ = false;
        throw;
    }
    handling_ = false;
    if (answer == 1) throw BackToMainMenu{};
}

}  // namespace zv
