#include "activate/screen_pager_console.hpp"

#include <optional>

#include "base/colour.hpp"
#include "notify/modem_dialer.hpp"
#include "ui/key_text.hpp"
#include "ui/notice_screen.hpp"

namespace zv {

namespace {
const char* const RedialTail = "TRIES REMAINING.  PRESS [CTRL]C to CANCEL.    ";
}

void ScreenPagerConsole::write(std::string_view bytes) { sys_.screen.channelWrite(bytes); }

void ScreenPagerConsole::burst(std::string_view bytes) { sys_.screen.printReply(bytes); }

void ScreenPagerConsole::noDialtone() {
    TextScreen& screen = sys_.screen;
    screen.print("AN ERROR HAS OCCURRED:");
    screen.printLine(std::string(resultText(DialResult::NoDialtone)));
    screen.print("Press any key to continue...");
    waitForAnyKey(sys_.screen, sys_.keyboard);
}

void ScreenPagerConsole::noAnswer() {
    // Said on a line of its own below the modem's echo, so that the user sees why the
    // pager call ended without a result.
    if (sys_.screen.col() != 1) sys_.screen.newLine();
    sys_.screen.printLine(noAnswerText());
}

void ScreenPagerConsole::redialBegins() {
    // The line is written over the row of the busy answer, below which the cursor goes.
    redialRow_ = sys_.screen.row();
    sys_.screen.newLine();
    sys_.screen.color(colour::Redial);
}

void ScreenPagerConsole::redialLine(long secondsLeft, int triesLeft) {
    TextScreen& screen = sys_.screen;
    screen.locate(redialRow_, 1);
    screen.print("WAITING");
    screen.printNumber(secondsLeft);
    screen.print("SECONDS TO REDIAL. ");
    screen.printNumber(triesLeft);
    screen.print(RedialTail);
}

void ScreenPagerConsole::redialEnds() { sys_.screen.color(colour::Normal); }

DialResult ScreenPagerConsole::wait(double seconds, int modemFd) {
    if (modemFd == NoKeys) {
        sys_.clock.sleep(seconds);
        return DialResult::None;
    }
    std::optional<WakeSource> modem;
    if (modemFd >= 0) modem.emplace(sys_.keyboard, modemFd);
    // Ctrl-C cancels; every other key is thrown away.
    return isCtrlC(sys_.keyboard.waitKey(seconds)) ? DialResult::NoCarrier : DialResult::None;
}

DialResult modemDialer(Services& sys, const std::string& comDevice, const std::string& initString,
                       const std::string& dialCommand) {
    ScreenPagerConsole console(sys);
    return modemDialer(ModemLine{sys.serial, sys.trap, sys.clock}, console, comDevice, initString, dialCommand);
}

}  // namespace zv
