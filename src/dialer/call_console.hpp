#pragma once
// What a call placed from the DIALER has of the screen and the keyboard: the
// modem's replies echoed on the screen, and the key waits that the modem's input
// ends early. The modem session itself knows neither.
#include <string>
#include <string_view>

#include "modem/modem_session.hpp"
#include "platform/serial/serial.hpp"
#include "platform/terminal/keyboard.hpp"
#include "platform/terminal/text_screen.hpp"

namespace zv {

// The screen's "SCRN:" channel.
class ScreenEcho final : public ReplyEcho {
public:
    explicit ScreenEcho(TextScreen& screen) : screen_(screen) {}
    void write(std::string_view bytes) override { screen_.channelWrite(bytes); }

private:
    TextScreen& screen_;
};

// Waits for a key, the modem's next input or the end of `seconds`, whichever comes
// first (Keyboard::waitKey), and gives the key or "". Only for a loop that takes
// what the modem sent after each wait: unread input would end every wait at once.
std::string waitKeyOrReply(Keyboard& keyboard, Serial& serial, double seconds);

}  // namespace zv
