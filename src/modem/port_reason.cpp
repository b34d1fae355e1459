/*
 * Obtains the system's reason by provoking it: reading the modem lines throws, and the message
 * loses its leading device path or COM name.
 */
#include "modem/port_reason.hpp"

namespace zv {

std::string portFailureCause(const PlatformError& failure, const std::string& path, int port) {
    const std::string detail = failure.what();
    // The ": " in the match keeps COM1 from matching "COM12: ...".
    for (const std::string& start : {path, "COM" + std::to_string(port)})
        if (!start.empty() && detail.rfind(start + ": ", 0) == 0) return detail.substr(start.size() + 2);
    return detail;
}

std::string unavailableReason(Serial& serial, int port) {
    try {
        serial.modemLines(port);
    } catch (const PlatformError& failure) {
        return portFailureCause(failure, serial.portPath(port), port);
    }
    return "not a serial port that can be used";
}

}  // namespace zv
