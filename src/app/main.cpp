// ZADOVAZI: the program on the user's terminal and serial ports, or, with --watch,
// on its serial port alone.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/error_screen.hpp"
#include "app/json_event_sink.hpp"
#include "app/options.hpp"
#include "app/program.hpp"
#include "app/program_state.hpp"
#include "app/screens.hpp"
#include "app/watch_mode.hpp"
#include "app/watch_services.hpp"
#include "platform/cp437.hpp"
#include "platform/posix_files.hpp"
#include "platform/posix_processes.hpp"
#include "platform/posix_serial.hpp"
#include "platform/service_manager.hpp"
#include "platform/stop_request.hpp"
#include "platform/system_clock.hpp"
#include "platform/terminal.hpp"

namespace {

// A failure while the error screen was showing: name it, wait for a key.
void showFatal(zv::TextScreen& screen, zv::Terminal& terminal, const std::string& text) {
    screen.color(zv::colour::Normal);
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

int fullScreen(const zv::Options& options) {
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
        // The on-call program's output would land on the screen: it is thrown away.
        zv::NullEventSink silent;
        zv::PosixProcesses processes(clock);
        zv::OnCallRunner onCall(processes, silent, options.notify.onCall, false);
        zv::Notifier notifier{silent, onCall, options.notify};
        try {
            zv::runProgram(sys, state, options.baseNameText, notifier);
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

int watch(const zv::Options& options) {
    try {
        zv::SignalStopRequest stop;  // first, so that a SIGTERM from now on is a request
        zv::SystemClock clock;
        zv::SystemdManager manager;
        zv::Heartbeat heartbeat(clock, manager,
                                zv::heartbeatInterval(::getenv("WATCHDOG_USEC"), ::getenv("WATCHDOG_PID"), ::getpid()));
        zv::JsonEventSink events(std::cout);
        zv::WatchTrap trap(clock, events, stop, heartbeat);
        zv::PosixFiles files;
        zv::PosixSerial serial;
        zv::PosixProcesses processes(clock);
        zv::WatchServices services{clock, files, serial, trap, events, processes, stop, manager, heartbeat, std::cerr};
        zv::ProgramState state;
        return zv::runWatch(services, state, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zadovazi: %s\n", zv::cp437ToUtf8(e.what()).c_str());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const zv::ParsedOptions parsed = zv::parseOptions(args, ::getenv);
    switch (parsed.action) {
    case zv::ParsedOptions::Action::Help: std::fputs(zv::usageText().c_str(), stdout); return 0;
    case zv::ParsedOptions::Action::Version: std::fputs(zv::versionText().c_str(), stdout); return 0;
    case zv::ParsedOptions::Action::Refused:
        std::fprintf(stderr, "zadovazi: %s\n", parsed.message.c_str());
        return zv::UsageExitStatus;
    case zv::ParsedOptions::Action::Run: break;
    }
    const zv::Options& options = parsed.options;
    if (!options.notify.onCall.empty() && !zv::programFound(options.notify.onCall, ::getenv("PATH"))) {
        std::fprintf(stderr, "zadovazi: --on-call program '%s' is not an executable file (see --help)\n",
                     options.notify.onCall.c_str());
        return zv::UsageExitStatus;
    }
    return options.watch ? watch(options) : fullScreen(options);
}
