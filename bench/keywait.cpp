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

using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double msBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Child {
    pid_t pid = -1;
    int master = -1;
    std::string output;  // everything read so far
    bool ended = false;
    int status = 0;
};

// Reads what the child wrote until it has been quiet for `quietMs`, or until
// `limitMs` has passed. Returns the number of bytes read; `last` is when the last
// of them came.
std::size_t drain(Child& c, int quietMs, int limitMs, SteadyClock::time_point* last = nullptr) {
    std::size_t got = 0;
    const auto limit = SteadyClock::now() + std::chrono::milliseconds(limitMs);
    while (SteadyClock::now() < limit) {
        pollfd p{c.master, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0) break;
        char buf[8192];
        const ssize_t n = ::read(c.master, buf, sizeof buf);
        if (n <= 0) break;
        if (last) *last = SteadyClock::now();
        c.output.append(buf, static_cast<std::size_t>(n));
        got += static_cast<std::size_t>(n);
    }
    return got;
}

bool stillRunning(Child& c) {
    if (!c.ended && ::waitpid(c.pid, &c.status, WNOHANG) == c.pid) c.ended = true;
    return !c.ended;
}

std::string statusText(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

// Sums a number from every thread of the process: the process's own counters
// leave out its threads.
template <class Read>
double overThreads(pid_t pid, Read read) {
    double total = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) total += read(task.path());
    return total;
}

// CPU time used, in seconds (the scheduler's nanosecond count).
double cpuSeconds(pid_t pid) {
    return overThreads(pid, [](const fs::path& task) {
        std::ifstream sched(task / "schedstat");
        unsigned long long ns = 0;
        return sched >> ns ? static_cast<double>(ns) / 1e9 : 0.0;
    });
}

// Voluntary context switches: each is a wait that ended, a wake-up.
double wakeUps(pid_t pid) {
    return overThreads(pid, [](const fs::path& task) {
        std::ifstream status(task / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atof(line.substr(line.find(':') + 1).c_str());
        return 0.0;
    });
}

void writeKey(const Child& c, const std::string& bytes) {
    if (::write(c.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::fprintf(stderr, "could not write the key\n");
}

Child onPty(const std::function<void()>& inChild) {
    winsize ws{25, 80, 0, 0};
    Child c;
    c.pid = ::forkpty(&c.master, nullptr, nullptr, &ws);
    if (c.pid < 0) {
        std::perror("forkpty");
        std::exit(2);
    }
    if (c.pid == 0) {
        inChild();
        ::_exit(127);
    }
    return c;
}

Child startProgram(const std::vector<std::string>& command, const fs::path& folder) {
    return onPty([&] {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("TERM", "xterm-256color", 1);
        for (int n = 1; n <= 4; ++n) {
            const std::string name = "ZADOVAZI_COM" + std::to_string(n);
            ::setenv(name.c_str(), (folder / ("no-such-com" + std::to_string(n))).c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& s : command) argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
    });
}

void rawTerminal() {
    termios t{};
    ::tcgetattr(STDIN_FILENO, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

// The blocking reference: waits in poll() for a key and answers each with a
// burst like a highlight moving (a row of text and a cursor move).
Child startBlockingReference() {
    return onPty([] {
        rawTerminal();
        const std::string burst = "\x1b[2;1H\x1b[30;47m" + std::string(70, 'x') + "\x1b[m\x1b[25;78H";
        for (;;) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, -1) <= 0) continue;
            char buf[256];
            if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) ::_exit(0);
            (void)!::write(STDOUT_FILENO, burst.data(), burst.size());
        }
    });
}

// The polling reference: waits 10 ms at a time, as the program's key reads did.
Child startPollingReference() {
    return onPty([] {
        rawTerminal();
        for (;;) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char buf[256];
                if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) ::_exit(0);
            }
        }
    });
}

struct Rest {
    double seconds = 0, wakeUpsPerSecond = 0, cpuPercent = 0, bytesPerSecond = 0;
};

struct Sample {
    double wakeUps, cpu;
    std::size_t bytes;
};

// Measures the three processes side by side over the same time.
std::vector<Rest> atRest(std::vector<Child*> children, double seconds) {
    std::vector<Sample> before;
    for (Child* c : children) before.push_back({wakeUps(c->pid), cpuSeconds(c->pid), c->output.size()});
    const auto t0 = SteadyClock::now();
    while (msBetween(t0, SteadyClock::now()) < seconds * 1000) {
        std::vector<pollfd> fds;
        for (Child* c : children) fds.push_back({c->master, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 200) > 0)
            for (Child* c : children) drain(*c, 0, 10);
    }
    const double wall = msBetween(t0, SteadyClock::now()) / 1000;
    std::vector<Rest> out;
    for (std::size_t i = 0; i < children.size(); ++i) {
        Child& c = *children[i];
        out.push_back({wall, (wakeUps(c.pid) - before[i].wakeUps) / wall, 100.0 * (cpuSeconds(c.pid) - before[i].cpu) / wall,
                       static_cast<double>(c.output.size() - before[i].bytes) / wall});
    }
    return out;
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

bool settle(Child& c) {
    drain(c, 500, 10000);
    return stillRunning(c);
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

    char folderName[] = "/tmp/zadovazi-bench-XXXXXX";
    if (!::mkdtemp(folderName)) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path folder = folderName;
    // A configuration naming a log of a few lines, for LIST.
    {
        std::ofstream cfg(folder / "VIVARIZ.CFG", std::ios::binary);
        const char* entries[] = {"1", "ATE0V0", "2", "10", "T", "5551234", "CALLS.LOG", "DIALER.DAT"};
        for (int n = 0; n < 20; ++n) cfg << (n < 8 ? entries[n] : "") << "\r\n";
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
        {"LOG LIST", "Press any key to return", [&] { writeKey(c, "l"); settle(c); writeKey(c, "\r"); },
         [&] { writeKey(c, " "); settle(c); writeKey(c, "\x1b"); }},
        {"error screen", "TRY AGAIN?", [&] { fs::remove(folder / "CALLS.LOG"); writeKey(c, "l"); settle(c); writeKey(c, "\r"); },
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
    std::printf("SIGTERM: ended by %s, terminal %s\n", statusText(c.status).c_str(), restored ? "put back" : "NOT put back");
    for (Child* r : {&blocking, &polling}) {
        ::kill(r->pid, SIGKILL);
        ::waitpid(r->pid, nullptr, 0);
        ::close(r->master);
    }
    ::close(c.master);
    fs::remove_all(folder);

    const bool latencyOk = program.unanswered == 0 && program.median < 2.0 && program.p99 < 5.0;
    std::printf("targets: at rest <= 0.2 wake-ups/s, CPU < 0.01%%, 0 bytes/s: %s; last byte median < 2 ms, "
                "p99 < 5 ms: %s; restored on SIGTERM: %s\n",
                restOk ? "met" : "MISSED", latencyOk ? "met" : "MISSED", restored ? "met" : "MISSED");
    return restOk && latencyOk && restored ? 0 : 1;
}
