#pragma once
// The Hayes session the pager call and the DIALER share: the modem channel opened
// and initialised, lines sent, replies drained and echoed, results read. Every
// serial operation goes through the error trap, so YES runs it again.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keyboard.hpp"
#include "platform/services.hpp"

namespace zv {

// Whether what the modem answers is echoed on the screen channel, or only taken
// from the receive buffer and thrown away (the ring monitor's list screen stays as
// it is while the modem is made ready for calls).
enum class Replies { Shown, Hidden };

// Closes the channel if it is open, opens it on the device, resets the modem with
// ATZ0 and sends the initialisation string, with the replies shown or hidden.
void modemPrepare(Services& sys, const std::string& comDevice, const std::string& initString,
                  Replies replies = Replies::Shown);

// Writes the text and one carriage return to the modem.
void modemSend(Services& sys, const std::string& line);

// Waits about a second, then drains the receive buffer: one character per paced
// step, echoing each to the screen channel, or all at once when hidden.
void modemReply(Services& sys, Replies replies = Replies::Shown);

// Everything waiting in the receive buffer as one burst, backspaces shown as spaces.
std::string takeBurst(Services& sys);

// Waits for a key, the modem's next input or the end of `seconds`, whichever comes
// first (Keyboard::waitKey), and gives the key or "". Only for a loop that takes
// what the modem sent after each wait: unread input would end every wait at once.
std::string waitKeyOrReply(Services& sys, double seconds);

// True once a dial sent at the stamp has had its time (DialLimit) to be decided.
bool dialTimedOut(Services& sys, std::int32_t sentAt);
// What the screen says of such a dial: THE MODEM GAVE NO ANSWER IN 90 SECONDS.
std::string noAnswerText();

// Frees the phone line after a call: DTR dropped for LineDrop and raised again, so
// that the modem hangs up, then what the modem has said is drained and echoed. Nothing
// happens when the channel is not open.
void freeLine(Services& sys);

// Waits the given seconds on the program's clock.
void settle(Services& sys, double seconds);

// True for the key text of Ctrl-C, which cancels a call.
inline bool isCtrlC(std::string_view keyText) { return keyText.size() == 1 && keyText[0] == key::CtrlC; }

}  // namespace zv
