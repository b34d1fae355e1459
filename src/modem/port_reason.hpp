#pragma once
// Why a port cannot be used, in the system's words, for the refusals that have no
// screen to show them on (the watch mode's start, the probe).
//
// How this works: the port table only says whether a port can be used; reading
// its modem lines opens the device and fails with the system's reason (missing,
// not a terminal, the console, held by another program). The reason comes as the
// failure's detail, which begins with the device or the port it names: the
// refusal names them itself, so that beginning is left out.
#include <string>

#include "base/error_trap.hpp"
#include "platform/serial/serial.hpp"

namespace zv {

// The cause in a failure's detail, without the device or port it begins with; in
// the character set of the detail (CP437).
std::string portFailureCause(const PlatformError& failure, const std::string& path, int port);

// Why a port the table says is unavailable is so, in CP437.
std::string unavailableReason(Serial& serial, int port);

}  // namespace zv
