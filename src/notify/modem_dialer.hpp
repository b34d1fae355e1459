#pragma once
#include <string>

#include "platform/services.hpp"

namespace zv {

// Resets the modem, sends the initialisation string and dials the command; the
// modem's replies are echoed on the screen channel. Replaces the argument with the
// DialResult ("CONNECT", "NO CARRIER", "ERROR", "NO DIALTONE", "BUSY") and leaves
// the modem channel open, except after a dial that no result code decided within 90
// seconds: then the channel is closed, so that the modem hangs up.
void modemDialer(Services& sys, const std::string& comDevice, const std::string& initString,
                 std::string& dialCommand);

}  // namespace zv

namespace zv {

// Steps shared with the DIALER: closes the channel if it is open, opens it on the
// device, resets the modem with ATZ0 and sends the initialisation string, echoing
// the replies.
void modemPrepare(Services& sys, const std::string& comDevice, const std::string& initString);

// Waits about a second, then drains the receive buffer one character per paced
// step, echoing each to the screen channel.
void modemReply(Services& sys);

// Everything waiting in the receive buffer as one burst, backspaces shown as spaces.
std::string takeBurst(Services& sys);

// The DialResult word for the first character of a burst ("" for a character that
// keeps the dialer reading; "RING" for 2).
std::string resultForCode(char first);

}  // namespace zv
