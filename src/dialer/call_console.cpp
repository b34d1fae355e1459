#include "dialer/call_console.hpp"

namespace zv {

std::string waitKeyOrReply(Keyboard& keyboard, Serial& serial, double seconds) {
    // Asked each time: a failure the user answered with YES may have opened the
    // channel anew on another descriptor.
    const int modem = serial.channelFd();
    if (modem < 0) return keyboard.waitKey(seconds);
    const WakeSource wake(keyboard, modem);
    return keyboard.waitKey(seconds);
}

}  // namespace zv
