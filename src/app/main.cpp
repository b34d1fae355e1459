// ZADOVAZI: the program on the user's terminal and serial ports.
#include <cstdio>
#include <exception>
#include <string>

#include "app/base_name.hpp"
#include "app/error_screen.hpp"
#include "app/program.hpp"
#include "app/program_state.hpp"
#include "app/screens.hpp"
#include "platform/cp437.hpp"
#include "platform/posix_files.hpp"
#include "platform/posix_serial.hpp"
#include "platform/system_clock.hpp"
#include "platform/terminal.hpp"

namespace {

// A failure while the error screen was showing: name it, wait for a key.
void showFatal(zv::TextScreen& screen, zv::Terminal& terminal, const std::string& text) {
    screen.color(7, 0);
    screen.clear();
    screen.printLine("ZADOVAZI has to stop: " + text);
    screen.printLine();
    screen.print("Press any key to end the program...");
    try {
        zv::waitForKey(terminal);
    } catch (const std::exception&) {
        // The keyboard itself is gone: end without the key.
    }
}

}  // namespace

int main(int argc, char** argv) {
    zv::TextScreen screen;
    std::string fatal;
    try {
        zv::Terminal terminal(screen);
        zv::SystemClock clock([&] { terminal.present(); });
        zv::PosixFiles files;
        zv::PosixSerial serial;
        zv::ScreenErrorTrap trap(screen, terminal, [&] { terminal.present(); });
        zv::Services sys{screen, terminal, clock, files, serial, trap};
        zv::ProgramState state;
        try {
            zv::runProgram(sys, state, zv::commandLineText(argc, argv));
        } catch (const zv::FatalFailure& failure) {
            fatal = failure.what();
            showFatal(screen, terminal, fatal);
            files.closeAll();
            serial.closeChannel();
        }
        terminal.present();
        terminal.leave();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zadovazi: %s\n", zv::cp437ToLocaleText(e.what()).c_str());
        return 1;
    }
    if (!fatal.empty()) {
        // The text may name a file from the settings: its bytes are shown as glyphs.
        std::fprintf(stderr, "zadovazi: %s\n", zv::cp437ToLocaleText(fatal).c_str());
        return 1;
    }
    // The banner stays in the user's terminal after full-screen mode has ended.
    for (const std::string& line : zv::exitBanner()) std::printf("%s\n", zv::cp437ToLocaleText(line).c_str());
    return 0;
}
