// bench_modem_waits: what the program costs in the waits of a call: ACTIVATE waiting
// for a ring, the countdown before the pager call, the pager call's redial wait, the
// DIALER call's timer, the watch mode at rest, and the error screen after the modem
// went away while ACTIVATE waited.
//
//   bench_modem_waits [seconds]   (default: 30 s a state)
//
// The modem is hayes-sim on a pseudo-terminal (COM1; COM2 to COM4 are devices that
// do not exist, the lock files go to a temporary folder). It answers the pager's
// first dial BUSY and every dial after it OK. The program runs on an 80x25
// pseudo-terminal in a fresh temporary folder and is led through the states:
// ACTIVATE, R (a ring), the countdown, the pager call until the redial line shows,
// Ctrl-C, ESC, the DIALER, Enter (the entry is dialled), a key (picked up), the call
// timer; then `--watch` on the same modem; then ACTIVATE on a second hayes-sim,
// which is ended while the program waits, so that the error screen asks TRY AGAIN?
// about a modem channel whose pseudo-terminal is gone. Each state is measured from /proc
// (voluntary context switches and CPU) beside a blocking-poll and a 10-ms-poll
// reference over the same time. The redial wait lasts 30 s, so it is measured for
// at most 26 s of one wait.
//
// Targets (wake-ups a second): ACTIVATE and the watch mode at rest <= 21 (a pty has
// no TIOCMIWAIT, so the ring line is sampled at 20 Hz), the countdown, the redial
// wait and the call timer <= 2; the error screen with its modem gone (3 s) < 1% of a
// core, as at rest (it waits for a key only).
// Exit status 0 when every target is met, 1 when one is missed, 2 when the run failed.
#include "pty_bench.hpp"

#include <cstring>

namespace {

using namespace bench;

// Each dial of the pager is answered busy, then OK, half a second after it.
const std::vector<std::string> DialOutcomes{"--dial", "busy@0.5,ok@0.5"};

Child startProgram(const std::vector<std::string>& command, const fs::path& folder, const std::string& com1) {
    return onPty([&] {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("ZADOVAZI_COM1", com1.c_str(), 1);
        portsAbsent(folder, 2);
        ::setenv("ZADOVAZI_LOCK_DIR", (folder / "lock").c_str(), 1);
        execCommand(command);
    });
}

// Reads the program's output until it shows the text (after `from`); false after `limitSeconds`.
bool waitFor(Child& c, const std::string& text, std::size_t from, double limitSeconds) {
    const auto end = SteadyClock::now() + std::chrono::milliseconds(static_cast<long>(limitSeconds * 1000));
    while (c.output.find(text, from) == std::string::npos) {
        if (SteadyClock::now() >= end || !stillRunning(c)) return false;
        drain(c, 100, 200);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: bench_modem_waits [seconds]\n");
        return 2;
    }
    char folderName[] = "/tmp/zadovazi-bench-XXXXXX";
    if (!::mkdtemp(folderName)) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path folder = folderName;
    fs::create_directory(folder / "lock");
    {
        // One ring is a call; the countdown outlasts its measure.
        std::ofstream cfg(folder / "VIVARIZ.CFG", std::ios::binary);
        const std::string callWait = std::to_string(static_cast<int>(seconds) + 10);
        const std::string entries[] = {"1", "ATE0V0", "1", callWait, "T", "5551234", "CALLS.LOG", "DIALER.DAT"};
        for (int n = 0; n < 20; ++n) cfg << (n < 8 ? entries[n] : "") << "\r\n";
        std::ofstream dialer(folder / "DIALER.DAT", std::ios::binary);
        dialer << "BENCH ENTRY" << std::string(19, ' ') << "5551234\r\n";
    }
    const Sim sim = startSim(folder, DialOutcomes);
    std::printf("program: %s, modem: hayes-sim on %s, %.0f s a state\n", ZADOVAZI_BINARY, sim.device.c_str(), seconds);

    Child blocking = startBlockingReference();
    Child polling = startPollingReference();
    Child c = startProgram({ZADOVAZI_BINARY}, folder, sim.device);

    struct State {
        const char* name;
        const char* shows;            // a text of its screen, shown after the keys
        std::function<void()> enter;  // keys from the state before
        double limit;                 // wake-ups a second
        double measure;               // seconds
    };
    const double redialMeasure = std::min(seconds, 26.0);
    const std::vector<State> states = {
        {"ACTIVATE waiting", "CALLS RECEIVED",
         [&] {
             writeKey(c, " ");
             settle(c);
             writeKey(c, "a");
         },
         21, seconds},
        {"countdown", "CALLING PAGER IN", [&] { writeKey(c, "r"); }, 2, seconds},
        {"redial wait", "SECONDS TO REDIAL", [] {}, 2, redialMeasure},
        {"DIALER call", "CALL IN PROGRESS",
         [&] {
             writeKey(c, "\x03");
             settle(c);
             writeKey(c, "\x1b");
             settle(c);
             writeKey(c, "d");
             settle(c);
             writeKey(c, "\r");
             waitFor(c, "PICK UP THE PHONE", c.output.size() > 2000 ? c.output.size() - 2000 : 0, 30);
             writeKey(c, " ");
         },
         2, seconds},
    };

    bool met = true;
    std::printf("\n%-17s | %-28s | %-26s | %s\n", "state", "program: wake-ups/s  CPU %", "blocking poll: wake-ups/s",
                "10-ms poll: wake-ups/s");
    auto report = [&](const char* name, const std::vector<Rest>& r, double limit) {
        const bool ok = r[0].wakeUpsPerSecond <= limit;
        met = met && ok;
        std::printf("%-17s | %9.2f  %8.4f %-8s | %25.2f | %12.1f   (target <= %g, %.0f s)\n", name,
                    r[0].wakeUpsPerSecond, r[0].cpuPercent, ok ? "" : "MISSED", r[1].wakeUpsPerSecond,
                    r[2].wakeUpsPerSecond, limit, r[0].seconds);
    };
    for (const State& s : states) {
        const std::size_t from = c.output.size();
        s.enter();
        if (!waitFor(c, s.shows, from, 60)) {
            std::printf("%s: the program did not show \"%s\"\n", s.name, s.shows);
            ::kill(c.pid, SIGKILL);
            ::kill(sim.pid, SIGTERM);
            fs::remove_all(folder);
            return 2;
        }
        drain(c, 300, 3000);
        report(s.name, atRest({&c, &blocking, &polling}, s.measure), s.limit);
    }
    writeKey(c, " ");  // the call is over
    settle(c);
    endChild(c);

    // The watch mode on the same modem, waiting for a call.
    Child w = startProgram({ZADOVAZI_BINARY, "--watch"}, folder, sim.device);
    if (!waitFor(w, "ready", 0, 30)) {
        std::printf("watch mode: not ready\n%s\n", w.output.c_str());
        ::kill(w.pid, SIGKILL);
        ::kill(sim.pid, SIGTERM);
        fs::remove_all(folder);
        return 2;
    }
    report("watch mode", atRest({&w, &blocking, &polling}, seconds), 21);
    const auto stopAsked = SteadyClock::now();
    ::kill(w.pid, SIGTERM);
    for (int i = 0; i < 200 && stillRunning(w); ++i) drain(w, 10, 20);
    std::printf("watch mode: SIGTERM answered in %.0f ms (%s)\n", msBetween(stopAsked, SteadyClock::now()),
                stillRunning(w) ? "still running" : statusText(w.status).c_str());
    endChild(w);

    // ACTIVATE on a modem that goes away: the error screen waits for the answer to
    // TRY AGAIN? with the modem's pseudo-terminal gone.
    Sim lost = startSim(folder, DialOutcomes, "lost-modem.log");
    Child e = startProgram({ZADOVAZI_BINARY}, folder, lost.device);
    writeKey(e, " ");
    settle(e);
    writeKey(e, "a");
    if (!waitFor(e, "WAITING FOR INCOMING CALL", 0, 30)) {
        std::printf("error screen: ACTIVATE did not start waiting\n");
        met = false;
    } else {
        drain(e, 300, 3000);  // the modem prepared, the waiting rows shown
        const std::size_t from = e.output.size();
        ::kill(lost.pid, SIGTERM);
        ::waitpid(lost.pid, nullptr, 0);
        lost.pid = -1;
        if (!waitFor(e, "TRY AGAIN?", from, 30)) {
            std::printf("error screen: the program did not show \"TRY AGAIN?\"\n");
            met = false;
        } else {
            drain(e, 300, 3000);
            const std::vector<Rest> r = atRest({&e, &blocking, &polling}, 3);
            const bool ok = r[0].cpuPercent < 1.0;
            met = met && ok;
            std::printf(
                "%-17s | %9.2f  %8.4f %-8s | %25.2f | %12.1f   (target CPU < 1%%, %.0f s; 10-ms poll CPU %.4f%%)\n",
                "modem gone", r[0].wakeUpsPerSecond, r[0].cpuPercent, ok ? "" : "MISSED", r[1].wakeUpsPerSecond,
                r[2].wakeUpsPerSecond, r[0].seconds, r[2].cpuPercent);
        }
    }
    writeKey(e, "n");
    settle(e);
    endChild(e);
    if (lost.pid > 0) {
        ::kill(lost.pid, SIGTERM);
        ::waitpid(lost.pid, nullptr, 0);
    }

    for (Child* r : {&blocking, &polling}) {
        ::kill(r->pid, SIGKILL);
        ::waitpid(r->pid, nullptr, 0);
        ::close(r->master);
    }
    ::kill(sim.pid, SIGTERM);
    ::waitpid(sim.pid, nullptr, 0);
    fs::remove_all(folder);
    std::printf("targets: %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
