#pragma once
// The pager call on the screen and the keyboard of the full-screen program: the
// modem's output is echoed at the cursor, the redial line counts down in colour 11
// on 0, NO DIALTONE waits for a key, and Ctrl-C cancels the call (NO CARRIER).
#include <string>
#include <string_view>

#include "modem/result_codes.hpp"
#include "notify/pager_console.hpp"
#include "platform/services.hpp"

namespace zv {

class ScreenPagerConsole final : public PagerConsole {
public:
    explicit ScreenPagerConsole(Services& sys) : sys_(sys) {}
    void write(std::string_view bytes) override;
    void burst(std::string_view bytes) override;
    void noDialtone() override;
    void noAnswer() override;
    void redialBegins() override;
    void redialLine(long secondsLeft, int triesLeft) override;
    void redialEnds() override;
    // Nothing cuts a pause (NoKeys) short here: Ctrl-C is read by the waits that follow.
    DialResult wait(double seconds, int modemFd) override;

private:
    Services& sys_;
    int redialRow_ = 1;
};

// The pager call (notify/modem_dialer.hpp) on the screen and the keyboard.
DialResult modemDialer(Services& sys, const std::string& comDevice, const std::string& initString,
                       const std::string& dialCommand);

}  // namespace zv
