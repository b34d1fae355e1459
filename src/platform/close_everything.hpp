#pragma once
// Every open file and the modem channel closed at once: after NO on the error
// screen, at the end of the full-screen program and of a fatal failure, and in the
// watch mode after a refused start or each watch of the port. The channel's DTR
// drops (the modem hangs up) and its lock files go.
#include "platform/files/files.hpp"
#include "platform/serial/serial.hpp"

namespace zv {

inline void closeEverything(Files& files, Serial& serial) {
    files.closeAll();
    serial.closeChannel();
}

}  // namespace zv
