#pragma once
// The pager call: the modem prepared, the pager number dialled and redialled while
// busy, and the line freed again whatever the result.
#include <string>

#include "modem/modem_session.hpp"
#include "modem/result_codes.hpp"
#include "notify/pager_console.hpp"

namespace zv {

// Resets the modem, sends the initialization string and dials the command; the
// modem's replies are echoed on the console. Each line the modem sends after the
// dial is judged by its first character, however the bursts cut the lines; a line
// is judged when its carriage return or line feed has come. A channel that the
// error trap's YES opened anew is prepared again before the dial is made again. A
// pause the console cuts short (a stop request) ends the call before the next
// command is sent. Gives the result (Connect, NoCarrier,
// Error, NoDialtone, Busy, or the console's result for a call it cut short; its
// word is resultText()) and leaves the modem channel open, except
// after a dial that no result code decided within 90 seconds: then the channel is
// closed, so that the modem hangs up. An open channel has its DTR dropped for a moment
// at the end, so that the modem hangs up and the phone line is free for the next call.
DialResult modemDialer(ModemLine line, PagerConsole& console, const std::string& comDevice,
                       const std::string& initString, const std::string& dialCommand);

}  // namespace zv
