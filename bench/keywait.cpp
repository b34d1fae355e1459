// bench_keywait: how much the program costs while it waits for a key, and how
// fast a key shows on the screen.
//
//   bench_keywait [program [arguments...]]     (default: the built zadovazi)
//
// Runs the program on an 80x25 pseudo-terminal (TERM=xterm-256color) in a fresh
// temporary folder, with COM1 to COM4 mapped to devices that do not exist. It
// presses a key to leave the title screen, then measures at the main menu:
//   - CPU time used over 5 s of waiting for a key (target: well under 1% of a core)
//   - bytes written to the terminal over that time (target: 0, a screen at rest
//     sends nothing)
//   - key-to-screen latency for 50 presses of Right (ESC [ C), which moves the
//     highlight: time from writing the key until the first byte of output arrives
//     (target: under 20 ms)
// and finally checks that SIGTERM ends the program with the terminal put back.
// Exit status 0 when every target is met, 1 when one is missed, 2 when the run failed.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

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

// Reads what the program wrote until it has been quiet for `quietMs`, or until
// `limitMs` has passed. Returns the number of bytes read.
std::size_t drain(Child& c, int quietMs, int limitMs) {
    std::size_t got = 0;
    const auto limit = SteadyClock::now() + std::chrono::milliseconds(limitMs);
    while (SteadyClock::now() < limit) {
        pollfd p{c.master, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0) break;
        char buf[8192];
        const ssize_t n = ::read(c.master, buf, sizeof buf);
        if (n <= 0) break;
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

// CPU time the process has used, in seconds: the scheduler's nanosecond count
// where the kernel offers it, else user + system time in clock ticks.
double cpuSeconds(pid_t pid) {
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (sched >> ns) return static_cast<double>(ns) / 1e9;
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(all.substr(close + 2));
    std::vector<std::string> f;
    for (std::string s; fields >> s;) f.push_back(s);
    if (f.size() < 13) return 0;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (std::stod(f[11]) + std::stod(f[12])) / ticks;  // utime, stime
}

long contextSwitches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long total = 0;
    for (std::string line; std::getline(status, line);)
        if (line.find("ctxt_switches:") != std::string::npos) total += std::atol(line.substr(line.find(':') + 1).c_str());
    return total;
}

void writeKey(const Child& c, const std::string& bytes) {
    if (::write(c.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::fprintf(stderr, "could not write the key\n");
}

Child start(const std::vector<std::string>& command, const std::filesystem::path& folder) {
    winsize ws{25, 80, 0, 0};
    Child c;
    c.pid = ::forkpty(&c.master, nullptr, nullptr, &ws);
    if (c.pid < 0) {
        std::perror("forkpty");
        std::exit(2);
    }
    if (c.pid == 0) {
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
        ::_exit(127);
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) command.emplace_back(argv[i]);
    if (command.empty()) command.emplace_back(ZADOVAZI_BINARY);
    command[0] = std::filesystem::absolute(command[0]).string();

    char folderName[] = "/tmp/zadovazi-bench-XXXXXX";
    if (!::mkdtemp(folderName)) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::filesystem::path folder = folderName;

    std::printf("program: %s\n", command[0].c_str());
    std::printf("terminal: 80x25 pseudo-terminal, TERM=xterm-256color, working folder %s\n", folder.c_str());
    Child c = start(command, folder);

    // 1. Title screen, then any key to the main menu.
    const std::size_t titleBytes = drain(c, 500, 10000);
    if (!stillRunning(c)) {
        std::printf("the program ended during start-up (%s)\n", statusText(c.status).c_str());
        std::filesystem::remove_all(folder);
        return 2;
    }
    writeKey(c, " ");
    const std::size_t menuBytes = drain(c, 500, 10000);
    std::printf("start-up: %zu bytes for the title screen, %zu for the main menu\n", titleBytes, menuBytes);

    // 2. At rest in the key wait. Beside it, over the same time, a bare loop that
    // only waits 10 ms at a time: what the machine charges for the wake-ups alone.
    const pid_t bare = ::fork();
    if (bare == 0) {
        for (;;) {
            const timespec tenMs{0, 10'000'000};
            ::ppoll(nullptr, 0, &tenMs, nullptr);
        }
    }
    const double restSeconds = 5.0;
    const double bare0 = cpuSeconds(bare);
    const double cpu0 = cpuSeconds(c.pid);
    const long switches0 = contextSwitches(c.pid);
    const auto rest0 = SteadyClock::now();
    std::size_t restBytes = 0;
    while (msBetween(rest0, SteadyClock::now()) < restSeconds * 1000) restBytes += drain(c, 100, 100);
    const double wall = msBetween(rest0, SteadyClock::now()) / 1000;
    const double cpu = cpuSeconds(c.pid) - cpu0;
    const long switches = contextSwitches(c.pid) - switches0;
    const double barePercent = 100.0 * (cpuSeconds(bare) - bare0) / wall;
    ::kill(bare, SIGKILL);
    ::waitpid(bare, nullptr, 0);
    const double cpuPercent = 100.0 * cpu / wall;
    std::printf("key wait at rest over %.2f s: CPU %.3f%% of one core (%.2f ms), %.0f wake-ups/s, "
                "%zu bytes written (%.1f bytes/s)\n",
                wall, cpuPercent, cpu * 1000, switches / wall, restBytes, restBytes / wall);
    std::printf("  for comparison, a bare loop waking every 10 ms used %.3f%% over the same time\n", barePercent);

    // 3. Key-to-screen latency.
    const int presses = 50;
    std::vector<double> latency;
    int unanswered = 0;
    for (int i = 0; i < presses && stillRunning(c); ++i) {
        const auto sent = SteadyClock::now();
        writeKey(c, "\x1b[C");
        pollfd p{c.master, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) {
            ++unanswered;
            continue;
        }
        latency.push_back(msBetween(sent, SteadyClock::now()));
        drain(c, 30, 1000);  // the rest of this change
    }
    std::sort(latency.begin(), latency.end());
    double median = 0, p90 = 0, worst = 0;
    if (!latency.empty()) {
        median = latency[latency.size() / 2];
        p90 = latency[latency.size() * 9 / 10];
        worst = latency.back();
    }
    std::printf("key-to-screen latency, Right arrow x%d: median %.2f ms, 90%% %.2f ms, max %.2f ms, "
                "%d without a visible change\n",
                presses, median, p90, worst, unanswered);

    // 4. SIGTERM from outside ends it with the terminal put back.
    bool restored = false;
    if (stillRunning(c)) {
        const std::size_t before = c.output.size();
        ::kill(c.pid, SIGTERM);
        for (int i = 0; i < 100 && stillRunning(c); ++i) drain(c, 20, 50);
        drain(c, 20, 200);
        restored = c.output.find("\x1b[?1049l", before) != std::string::npos;
        if (stillRunning(c)) {
            ::kill(c.pid, SIGKILL);
            ::waitpid(c.pid, &c.status, 0);
            c.ended = true;
        }
        std::printf("SIGTERM: ended by %s, terminal %s\n", statusText(c.status).c_str(),
                    restored ? "put back" : "NOT put back");
    } else {
        std::printf("the program ended during the run (%s)\n", statusText(c.status).c_str());
    }
    ::close(c.master);
    std::filesystem::remove_all(folder);

    const bool cpuOk = cpuPercent < 1.0, bytesOk = restBytes == 0,
               latencyOk = !latency.empty() && unanswered == 0 && worst < 20.0;
    std::printf("targets: CPU < 1%%: %s; bytes at rest 0: %s; latency < 20 ms: %s; restored on SIGTERM: %s\n",
                cpuOk ? "met" : "MISSED", bytesOk ? "met" : "MISSED", latencyOk ? "met" : "MISSED",
                restored ? "met" : "MISSED");
    return cpuOk && bytesOk && latencyOk && restored ? 0 : 1;
}
