#pragma once
// What the wake-up benchmarks share: programs on 80x25 pseudo-terminals, what
// /proc says they cost, and the two references that run beside them (one blocking
// in poll() for its next key, one waking every 10 ms).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

inline double msBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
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
inline std::size_t drain(Child& c, int quietMs, int limitMs, SteadyClock::time_point* last = nullptr) {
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

inline bool stillRunning(Child& c) {
    if (!c.ended && ::waitpid(c.pid, &c.status, WNOHANG) == c.pid) c.ended = true;
    return !c.ended;
}

// Asks the program to end (SIGTERM), reading what it writes meanwhile, and kills it
// when it has not ended within about two seconds.
inline void endChild(Child& c) {
    ::kill(c.pid, SIGTERM);
    for (int i = 0; i < 100 && stillRunning(c); ++i) drain(c, 20, 50);
    if (stillRunning(c)) {
        ::kill(c.pid, SIGKILL);
        ::waitpid(c.pid, &c.status, 0);
    }
    ::close(c.master);
}

inline std::string statusText(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

// Sums a number from every thread of the process: the process's own counters
// leave out its threads.
template <class Read>
inline double overThreads(pid_t pid, Read read) {
    double total = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        total += read(task.path());
    return total;
}

// CPU time used, in seconds (the scheduler's nanosecond count).
inline double cpuSeconds(pid_t pid) {
    return overThreads(pid, [](const fs::path& task) {
        std::ifstream sched(task / "schedstat");
        unsigned long long ns = 0;
        return sched >> ns ? static_cast<double>(ns) / 1e9 : 0.0;
    });
}

// Voluntary context switches: each is a wait that ended, a wake-up.
inline double wakeUps(pid_t pid) {
    return overThreads(pid, [](const fs::path& task) {
        std::ifstream status(task / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::atof(line.substr(line.find(':') + 1).c_str());
        return 0.0;
    });
}

inline void writeKey(const Child& c, const std::string& bytes) {
    if (::write(c.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::fprintf(stderr, "could not write the key\n");
}

inline Child onPty(const std::function<void()>& inChild) {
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

inline void rawTerminal() {
    termios t{};
    ::tcgetattr(STDIN_FILENO, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

// The blocking reference: waits in poll() for a key and answers each with a
// burst like a highlight moving (a row of text and a cursor move).
inline Child startBlockingReference() {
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
inline Child startPollingReference() {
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
inline std::vector<Rest> atRest(std::vector<Child*> children, double seconds) {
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
        out.push_back({wall, (wakeUps(c.pid) - before[i].wakeUps) / wall,
                       100.0 * (cpuSeconds(c.pid) - before[i].cpu) / wall,
                       static_cast<double>(c.output.size() - before[i].bytes) / wall});
    }
    return out;
}

inline bool settle(Child& c) {
    drain(c, 500, 10000);
    return stillRunning(c);
}

// A fresh folder for a benchmark's run (/tmp/zadovazi-bench-XXXXXX); the benchmark
// ends with status 2 when none can be made.
inline fs::path freshFolder() {
    char name[] = "/tmp/zadovazi-bench-XXXXXX";
    if (!::mkdtemp(name)) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return name;
}

// VIVARIZ.CFG in the folder: its 20 lines, the first ones given.
inline void writeSettings(const fs::path& folder, const std::vector<std::string>& entries) {
    std::ofstream cfg(folder / "VIVARIZ.CFG", std::ios::binary);
    for (std::size_t n = 0; n < 20; ++n) cfg << (n < entries.size() ? entries[n] : "") << "\r\n";
}

// In a child about to start the program: COM`first` to COM4 name paths in the
// folder that do not exist, so that no real serial device is ever opened.
inline void portsAbsent(const fs::path& folder, int first = 1) {
    for (int n = first; n <= 4; ++n) {
        const std::string name = "ZADOVAZI_COM" + std::to_string(n);
        ::setenv(name.c_str(), (folder / ("no-such-com" + std::to_string(n))).c_str(), 1);
    }
}

// In a child: runs the command, its first word the program's path; returns only
// when it cannot be run.
inline void execCommand(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& s : command) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
}

// The simulated modem, and the pseudo-terminal it printed on its first line.
struct Sim {
    pid_t pid = -1;
    std::string device;
};

// hayes-sim with the options given and its transcript in the folder; the
// benchmark ends with status 2 when it does not start.
inline Sim startSim(const fs::path& folder, const std::vector<std::string>& options,
                    const char* transcriptName = "modem.log") {
    int out[2];
    if (::pipe(out) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    Sim sim;
    sim.pid = ::fork();
    if (sim.pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<std::string> command{HAYES_SIM_BINARY};
        command.insert(command.end(), options.begin(), options.end());
        command.insert(command.end(), {"--transcript", (folder / transcriptName).string()});
        execCommand(command);
        ::_exit(127);
    }
    ::close(out[1]);
    for (char ch; ::read(out[0], &ch, 1) == 1 && ch != '\n';) sim.device += ch;
    ::close(out[0]);
    if (sim.device.empty()) {
        std::fprintf(stderr, "hayes-sim did not start\n");
        std::exit(2);
    }
    return sim;
}

}  // namespace bench
