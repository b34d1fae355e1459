#pragma once
// The error screen and the full-screen program's error trap.
//
// How this works: a trapped operation that fails hands its error code here; the
// error screen shows the code's words on row 1 with TRY AGAIN? and YES and NO on
// row 2, and waits for the answer. YES runs the operation again; NO unwinds to
// the main menu loop. Rows 1 and 2 are blank up to column 70 after either answer.
#include <functional>
#include <string>
#include <utility>

#include "platform/error_messages.hpp"
#include "platform/error_trap.hpp"
#include "platform/keyboard.hpp"
#include "platform/text_screen.hpp"

namespace zv {

// Shows the failure on rows 1 and 2 and asks TRY AGAIN?; answer 0 is YES, 1 is NO.
void errorScreen(TextScreen& screen, Keyboard& keyboard, int code, int& answer);

// The program's error trap: the error screen, then YES retries, NO goes back to
// the main menu. A failure while the error screen is showing is fatal.
class ScreenErrorTrap : public ErrorTrap {
public:
    // present brings the terminal up to date before each trapped operation.
    ScreenErrorTrap(TextScreen& screen, Keyboard& keyboard, std::function<void()> present = {})
        : screen_(screen), keyboard_(keyboard), present_(std::move(present)) {}
    void handle(const PlatformError& failure) override;
    void beforeOperation() override {
        if (present_) present_();
    }

private:
    TextScreen& screen_;
    Keyboard& keyboard_;
    std::function<void()> present_;
    bool handling_ = false;
};

}  // namespace zv
