// ZADOVAZI: the program on the user's terminal and serial ports, or, with --watch,
// on its serial port alone.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/descriptor_output.hpp"
#include "app/error_screen.hpp"
#include "app/journal_stream.hpp"
#include "app/json_event_sink.hpp"
#include "app/options.hpp"
#include "app/probe_mode.hpp"
#include "app/program.hpp"
#include "app/program_state.hpp"
#include "app/purge_command.hpp"
#include "app/screens.hpp"
#include "app/service_status_sink.hpp"
#include "app/watch_command.hpp"
#include "base/cp437.hpp"
#include "platform/clock/system_clock.hpp"
#include "platform/close_everything.hpp"
#include "platform/files/posix_files.hpp"
#include "platform/processes/posix_processes.hpp"
#include "platform/processes/service_manager.hpp"
#include "platform/processes/stop_request.hpp"
#include "platform/serial/posix_serial.hpp"
#include "platform/terminal/housekept_keyboard.hpp"
#include "platform/terminal/terminal.hpp"

namespace {

// A text that holds outside bytes (an argument, a variable's value) as the user's
// terminal shows it: every byte its glyph, so that none acts as a control sequence.
std::string shownOnTerminal(const std::string& text) {
    std::setlocale(LC_CTYPE, "");
    return zv::cp437ToLocaleText(text);
}

int fullScreen(const zv::Options& options) {
    zv::TextScreen screen;
    std::string fatal;
    try {
        zv::Terminal terminal(screen);
        zv::SystemClock clock([&] { terminal.present(); });
        zv::PosixFiles files;
        zv::PosixSerial serial;
        // The on-call program's output would land on the screen: it is thrown away.
        zv::NullEventSink silent;
        zv::PosixProcesses processes(clock);
        zv::PosixProcesses ringProcesses(clock);
        zv::OnCallRunner onCall(processes, silent, options.notify.onCall, zv::ProgramOutput::Dropped);
        zv::OnCallRunner onRing(ringProcesses, silent, options.notify.onRing, zv::ProgramOutput::Dropped,
                                zv::CallProgram::OnRing);
        // Every wait for a key also reaps the on-call and on-ring programs and keeps
        // their limit.
        zv::HousekeptKeyboard callKeyboard(terminal, onCall);
        zv::HousekeptKeyboard keyboard(callKeyboard, onRing);
        zv::ScreenErrorTrap trap(screen, keyboard, [&] { terminal.present(); });
        zv::Services sys{screen, keyboard, clock, files, serial, trap};
        zv::ProgramState state;
        zv::Notifier notifier{silent, onCall, onRing, options.notify};
        try {
            zv::runProgram(sys, state, options.baseNameText, notifier);
        } catch (const zv::FatalFailure& failure) {
            fatal = failure.what();
            zv::fatalScreen(screen, terminal, fatal);
            zv::closeEverything(files, serial);
        }
        terminal.present();
        terminal.leave();
        // Calls whose log another program keeps locked are not dropped without a word.
        for (const std::string& line : zv::callsNotLogged(files, clock, state.calls.waitingLines))
            std::fprintf(stderr, "zadovazi: %s\n", shownOnTerminal(line).c_str());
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

// Each line of the text on standard error; where that is the journal, behind the
// syslog priority of an error, so that the journal files it at that level.
void writeErrorLines(const std::string& text, bool toJournal) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        std::fprintf(stderr, "%s%s\n", toJournal ? "<3>" : "", line.c_str());
}

int purge(const zv::Options& options, bool toJournal) {
    std::ostringstream errors;
    int status = 1;
    try {
        zv::SystemClock clock;
        zv::PosixFiles files;
        status = zv::runPurgeCommand(files, clock, options, std::cout, errors);
    } catch (const std::exception& e) {
        errors << "zadovazi: " << zv::cp437ToUtf8(e.what()) << "\n";
        status = 1;
    }
    std::cout.flush();
    writeErrorLines(errors.str(), toJournal);
    return status;
}

int watch(const zv::Options& options, bool toJournal) {
    // The reasons for ending at start-up, written once the run is over.
    std::ostringstream startErrors;
    int status = 1;
    try {
        zv::SignalStopRequest stop;  // first, so that a SIGTERM from now on is a request
        zv::SystemClock systemClock;
        zv::NotifySocketManager manager(::getenv);
        zv::PosixSerial serial;
        // The events' stream: a reader that went away ends the events, not the run.
        zv::DescriptorOutput eventOutput(1);
        std::ostream eventStream(&eventOutput);
        zv::JsonEventSink json(eventStream, std::cerr, toJournal,
                               [&] { return std::string(std::strerror(eventOutput.error())); });
        zv::ServiceStatusSink events(json, manager, [&](int port) { return serial.portPath(port); });
        zv::Heartbeat heartbeat(systemClock, manager, zv::heartbeatInterval(manager.watchdogSeconds()), &events);
        // Every pause of the run, the modem's settling too, feeds the watchdog.
        zv::WatchClock clock(systemClock, stop, heartbeat);
        zv::WatchTrap trap(clock, events, stop, heartbeat);
        zv::PosixFiles files;
        // The serial layer's waits for the modem (its handshake, a hang-up's pulse)
        // feed the watchdog and reap the programs as every other wait does.
        serial.pauseWith([&clock](double seconds) { clock.sleep(seconds); });
        zv::PosixProcesses processes(clock);
        zv::PosixProcesses ringProcesses(clock);
        zv::WatchServices services{clock,         files, serial,  trap,      events,     processes,
                                   ringProcesses, stop,  manager, heartbeat, startErrors};
        zv::ProgramState state;
        status = zv::runWatch(services, state, options);
    } catch (const std::exception& e) {
        startErrors << "zadovazi: " << zv::cp437ToUtf8(e.what()) << "\n";
        status = 1;
    }
    writeErrorLines(startErrors.str(), toJournal);
    return status;
}

int probe(const zv::Options& options) {
    std::setlocale(LC_CTYPE, "");  // the modem's answers are drawn in the terminal's character set
    zv::SystemClock clock;
    zv::PosixFiles files;
    zv::PosixSerial serial(::getenv, "/sys", zv::SerialTimeouts{.open = zv::ProbeOpenWait, .write = 1});
    zv::ProbeServices services{files, serial, clock, std::cout, std::cerr};
    try {
        return zv::runProbe(services, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zadovazi: %s\n", zv::cp437ToLocaleText(e.what()).c_str());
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
        std::fprintf(stderr, "zadovazi: %s\n", shownOnTerminal(parsed.message).c_str());
        return zv::UsageExitStatus;
    case zv::ParsedOptions::Action::Run: break;
    }
    const zv::Options& options = parsed.options;
    const bool toJournal = zv::standardErrorIsJournal(::getenv("JOURNAL_STREAM"));
    if (options.purge) return purge(options, toJournal);
    for (const auto& [option, program] :
         {std::pair{"--on-call", &options.notify.onCall}, std::pair{"--on-ring", &options.notify.onRing}}) {
        if (program->empty() || zv::programFound(*program, ::getenv("PATH"))) continue;
        // The journal files it as an error, as the other start-up refusals.
        std::fprintf(stderr, "%szadovazi: %s program '%s' is not an executable file (see --help)\n",
                     toJournal ? "<3>" : "", option, shownOnTerminal(*program).c_str());
        return zv::UsageExitStatus;
    }
    if (options.probe) return probe(options);
    return options.watch ? watch(options, toJournal) : fullScreen(options);
}
