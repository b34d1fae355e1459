#pragma once
// --probe: what the modem on the configured port needs, told on standard output.
// Loads the configuration and derives the port as ACTIVATE does, probes the modem
// (modem/modem_probe.hpp) and ends with the line "MODEM INITIALIZATION: ..." to put
// into SETTINGS. Every text that came from outside (the modem's answers, a file
// name) is written as glyphs, so none acts on the terminal.
#include <ostream>

#include "app/options.hpp"
#include "platform/clock/clock.hpp"
#include "platform/files/files.hpp"
#include "platform/serial/serial.hpp"

namespace zv {

struct ProbeServices {
    Files& files;
    Serial& serial;
    Clock& clock;
    std::ostream& out;     // what was found
    std::ostream& errors;  // why it could not be
};

// Seconds the serial layer waits for DSR and CTS when the probe opens the port, so
// that a modem that is off is reported within 10 seconds in all.
inline constexpr double ProbeOpenWait = 5;

// 0 when the modem answered, 1 (with the device's path and the reason on the
// error stream) when it did not, or the port could not be used.
int runProbe(ProbeServices& probe, const Options& options);

}  // namespace zv
