#pragma once
#include <string>

#include "platform/error_messages.hpp"
#include "platform/error_trap.hpp"
#include "platform/files.hpp"
#include "platform/keyboard.hpp"
#include "platform/serial.hpp"
#include "platform/text_screen.hpp"

namespace zv {

// Shows the failure on rows 1 and 2 and asks TRY AGAIN?; answer 0 is YES, 1 is NO.
void errorScreen(TextScreen& screen, Keyboard& keyboard, int code, int& answer);

// The program's error trap: the error screen, then YES retries, NO goes back to
// the main menu. A failure while the error screen is showing is fatal.
class ScreenErrorTrap : public ErrorTrap {
public:
    ScreenErrorTrap(TextScreen& screen, Keyboard& keyboard) : screen_(screen), keyboard_(keyboard) {}
    void handle(const PlatformError& failure) override;

private:
    TextScreen& screen_;
    Keyboard& keyboard_;
    bool handling_ = false;
};

}  // namespace zv
