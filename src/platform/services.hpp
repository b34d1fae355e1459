#pragma once
// The platform services every routine receives by reference.
#include "platform/clock.hpp"
#include "platform/error_trap.hpp"
#include "platform/files.hpp"
#include "platform/keyboard.hpp"
#include "platform/serial.hpp"
#include "platform/text_screen.hpp"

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
