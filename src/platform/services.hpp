#pragma once
// The platform services every routine receives by reference.
#include "base/error_trap.hpp"
#include "platform/clock/clock.hpp"
#include "platform/files/files.hpp"
#include "platform/serial/serial.hpp"
#include "platform/terminal/keyboard.hpp"
#include "platform/terminal/text_screen.hpp"

namespace zv {

struct Services {
    TextScreen& screen;
    Keyboard& keyboard;
    Clock& clock;
    Files& files;
    Serial& serial;
    ErrorTrap& trap;
};

}  // namespace zv
