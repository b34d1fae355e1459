#pragma once
// Every wait of a modem session, in seconds, in one place.

namespace zv::modem_timing {

inline constexpr double CommandSettle = 3;  // after the initialization string and after each dial command
inline constexpr double ReplyWait = 1;      // before a reply is drained
inline constexpr double ReplyPace = 0.15;   // per character a reply drains
inline constexpr double RedialWait = 30;    // after BUSY, before the pager is dialled again
// A dial that no result code has decided by then has failed: the modem may have
// answered "0" to a dial ending in ";", or hidden its code in the burst of its echo,
// and the program must not stand still for good.
inline constexpr double DialLimit = 90;
// The hang-up pulse of a channel that stays open: DTR low this long, then raised
// again at once, so the whole drop must last long enough for a modem to notice it,
// hang up and free the phone line. (Giving a port up leaves DTR low after a short
// pause of the serial layer's own, a different thing.)
inline constexpr double HangUpPulse = 0.5;

}  // namespace zv::modem_timing
