// bench_keywait: what the program costs while it waits for a key, and how fast a
// key's screen update is complete.
//
//   bench_keywait [seconds [program [arguments...]]]   (default: 30 s a state, the built zadovazi)
//
// Runs the program on an 80x25 pseudo-terminal (TERM=xterm-256color) in a fresh
// temporary folder, with COM1 to COM4 mapped to devices that do not exist, and
// leads it through its waiting states: the title screen, the main menu, the
// DIALER list, the notice that COM1 is not available (ACTIVATE), the settings
// form, QUIT, LOG LIST and the error screen (LIST of a log that is gone).
// In each state, for the given time, it reads from /proc the program's voluntary
// context switches (its wake-ups) and CPU time, and counts the bytes it writes.
// Beside it, over the same time, run two references on pseudo-terminals of their
// own: one blocking in poll() for its next key (what a program at rest costs),
// and one that wakes every 10 ms (what polling costs).
//
// Then it presses Right 200 times at the main menu and measures, for each press,
// the time from writing the key until the last byte of the screen update (the
// burst ends when 30 ms pass without output), next to the blocking reference,
// which answers each key with a burst of its own. Finally SIGTERM must end the
// program with the terminal put back.
//
// Targets: at rest no wake-up but the date's (<= 0.2 a second), CPU < 0.01% of a
// core, 0 bytes a second; last byte median < 2 ms, p99 < 5 ms.
// Exit status 0 when every target is met, 1 when one is missed, 2 when the run failed.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "pty_bench.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace bench;

Child startProgram(const std::vector<std::string>& command, const fs::path& folder) {
    return onPty([&] {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("TERM", "xterm-256color", 1);
        portsAbsent(folder);
        execCommand(command);
    });
}

struct Latency {
    double median = 0, p99 = 0, worst = 0;
    int unanswered = 0;
};

// Time from writing the key to the last byte of the burst it causes.
Latency lastByteLatency(Child& c, const std::string& key, int presses) {
    std::vector<double> ms;
    Latency l;
    for (int i = 0; i < presses && stillRunning(c); ++i) {
        const auto sent = SteadyClock::now();
        writeKey(c, key);
        SteadyClock::time_point last{};
        if (drain(c, 30, 1000, &last) == 0) {
            ++l.unanswered;
            continue;
        }
        ms.push_back(msBetween(sent, last));
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        l.median = ms[ms.size() / 2];
        l.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        l.worst = ms.back();
    }
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each state's line as it is measured
    double seconds = 30;
    std::vector<std::string> command;
    if (argc > 1) seconds = std::atof(argv[1]);
    for (int i = 2; i < argc; ++i) command.emplace_back(argv[i]);
    if (command.empty()) command.emplace_back(ZADOVAZI_BINARY);
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: bench_keywait [seconds [program [arguments...]]]\n");
        return 2;
    }
    command[0] = fs::absolute(command[0]).string();

    const fs::path folder = freshFolder();
    // A configuration naming a log of a few lines, for LIST.
    writeSettings(folder, {"1", "ATE0V0", "2", "10", "T", "5551234", "CALLS.LOG", "DIALER.DAT"});
    {
        std::ofstream log(folder / "CALLS.LOG", std::ios::binary);
        for (int n = 0; n < 5; ++n) log << "CALLER " << n << std::string(44, ' ') << " 01-15-90  10:00:00  01:00\r\n";
        std::ofstream dialer(folder / "DIALER.DAT", std::ios::binary);
        dialer << "BENCH ENTRY" << std::string(19, ' ') << "5551234\r\n";
    }

    std::printf("program: %s\n", command[0].c_str());
    std::printf("terminal: 80x25 pseudo-terminal, TERM=xterm-256color, working folder %s; %.0f s a state\n",
                folder.c_str(), seconds);
    Child blocking = startBlockingReference();
    Child polling = startPollingReference();
    Child c = startProgram(command, folder);

    struct State {
        const char* name;
        const char* shows;            // a text of its screen
        std::function<void()> enter;  // keys from the state before
        std::function<void()> leave;  // keys back to the main menu (after the state)
    };
    const std::vector<State> states = {
        {"title screen", "Press any key to continue", [] {}, [&] { writeKey(c, " "); }},
        {"main menu", "ACTIVATE", [] {}, [] {}},
        {"DIALER list", "BENCH ENTRY", [&] { writeKey(c, "d"); }, [&] { writeKey(c, "\x1b"); }},
        {"notice screen", "is not available", [&] { writeKey(c, "a"); }, [&] { writeKey(c, " "); }},
        {"settings form", "HARDWARE INFORMATION", [&] { writeKey(c, "s"); }, [&] { writeKey(c, "\x1b"); }},
        {"QUIT", "Are you sure", [&] { writeKey(c, "q"); }, [&] { writeKey(c, "\r"); }},
        {"LOG LIST", "Press any key to return",
         [&] {
             writeKey(c, "l");
             settle(c);
             writeKey(c, "\r");
         },
         [&] {
             writeKey(c, " ");
             settle(c);
             writeKey(c, "\x1b");
         }},
        {"error screen", "TRY AGAIN?",
         [&] {
             fs::remove(folder / "CALLS.LOG");
             writeKey(c, "l");
             settle(c);
             writeKey(c, "\r");
         },
         [&] { writeKey(c, "n"); }},
    };

    bool restOk = true;
    std::printf("\n%-14s | %-34s | %-34s | %s\n", "state", "program: wake-ups/s  CPU %  bytes/s",
                "blocking poll: wake-ups/s  CPU %", "10-ms poll: wake-ups/s  CPU %");
    std::size_t from = 0;  // where the output of the way into this state begins
    for (const State& s : states) {
        s.enter();
        if (!settle(c)) break;
        if (c.output.find(s.shows, from) == std::string::npos) {
            std::printf("%s: the program did not show \"%s\"\n", s.name, s.shows);
            ::kill(c.pid, SIGKILL);
            fs::remove_all(folder);
            return 2;
        }
        const std::vector<Rest> r = atRest({&c, &blocking, &polling}, seconds);
        const bool ok = r[0].wakeUpsPerSecond <= 0.2 && r[0].cpuPercent < 0.01 && r[0].bytesPerSecond == 0;
        restOk = restOk && ok;
        std::printf("%-14s | %9.3f  %8.4f  %7.1f %-6s | %15.3f  %8.4f         | %12.1f  %8.4f\n", s.name,
                    r[0].wakeUpsPerSecond, r[0].cpuPercent, r[0].bytesPerSecond, ok ? "" : "MISSED",
                    r[1].wakeUpsPerSecond, r[1].cpuPercent, r[2].wakeUpsPerSecond, r[2].cpuPercent);
        from = c.output.size();
        s.leave();
        if (!settle(c)) break;
    }
    if (!stillRunning(c)) {
        std::printf("the program ended during the run (%s)\n", statusText(c.status).c_str());
        fs::remove_all(folder);
        return 2;
    }

    // Right at the main menu moves the highlight and rewrites the help line.
    const int presses = 200;
    const Latency program = lastByteLatency(c, "\x1b[C", presses);
    const Latency reference = lastByteLatency(blocking, "\x1b[C", presses);
    std::printf("\nkey to the last byte of its screen update, Right x%d:\n", presses);
    std::printf("  program:       median %.2f ms, p99 %.2f ms, max %.2f ms, %d without an update\n", program.median,
                program.p99, program.worst, program.unanswered);
    std::printf("  blocking poll: median %.2f ms, p99 %.2f ms, max %.2f ms\n", reference.median, reference.p99,
                reference.worst);

    // SIGTERM from outside ends it with the terminal put back.
    const std::size_t before = c.output.size();
    ::kill(c.pid, SIGTERM);
    for (int i = 0; i < 100 && stillRunning(c); ++i) drain(c, 20, 50);
    drain(c, 20, 200);
    const bool restored = c.output.find("\x1b[?1049l", before) != std::string::npos;
    if (stillRunning(c)) {
        ::kill(c.pid, SIGKILL);
        ::waitpid(c.pid, &c.status, 0);
    }
    std::printf("SIGTERM: ended by %s, terminal %s\n", statusText(c.status).c_str(),
                restored ? "put back" : "NOT put back");
    for (Child* r : {&blocking, &polling}) {
        ::kill(r->pid, SIGKILL);
        ::waitpid(r->pid, nullptr, 0);
        ::close(r->master);
    }
    ::close(c.master);
    fs::remove_all(folder);

    const bool latencyOk = program.unanswered == 0 && program.median < 2.0 && program.p99 < 5.0;
    std::printf(
        "targets: at rest <= 0.2 wake-ups/s, CPU < 0.01%%, 0 bytes/s: %s; last byte median < 2 ms, "
        "p99 < 5 ms: %s; restored on SIGTERM: %s\n",
        restOk ? "met" : "MISSED", latencyOk ? "met" : "MISSED", restored ? "met" : "MISSED");
    return restOk && latencyOk && restored ? 0 : 1;
}
