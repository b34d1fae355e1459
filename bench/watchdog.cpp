// bench_watchdog: what the watch mode's watchdog costs, for short watchdog times,
// and what a service manager that stops reading its socket does to it.
//
//   bench_watchdog [seconds [program]]   (default: 10 s a watchdog time, the built zadovazi)
//
// The modem is hayes-sim on a pseudo-terminal (COM1; COM2 to COM4 are devices that
// do not exist, the lock files go to a temporary folder). For each WATCHDOG_USEC
// (3 s, 1 s, 300 ms, 100 ms) `program --watch` runs with NOTIFY_SOCKET naming a
// datagram socket of this benchmark, which plays the service manager; once the
// program is ready it is measured at rest beside a reference that does the ideal
// work: a process that wakes once each third of the watchdog time and sends a
// WATCHDOG=1 to a socket of its own. Measured, from /proc and the socket: wake-ups
// (voluntary context switches) a second, CPU as a share of one core, WATCHDOG=1
// messages a second, and the longest gap between two of them, for both; the ratio
// of their wake-ups. Then the 100-ms watchdog once more with a manager that reads
// nothing after READY=1: the program must go on at the same cost, tell the warning
// once, and end within a second of SIGTERM.
//
// Targets: for every watchdog time the program's pings come as often as the
// reference's (one fewer in the window at most), no gap between two is longer than half the watchdog time, its
// wake-ups are at most twice the reference's plus 1 a second, and it uses under 5%
// of a core; with the manager that reads nothing the same wake-up target, one
// warning, and SIGTERM answered in under a second.
// Exit status 0 when every target is met, 1 when one is missed, 2 when the run failed.
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "pty_bench.hpp"

namespace {

using namespace bench;

// The service manager's end: a datagram socket at a path.
struct Manager {
    int fd = -1;
    std::string path;
    explicit Manager(const fs::path& at) : path(at.string()) {
        fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            std::perror("notify socket");
            std::exit(2);
        }
    }
    ~Manager() {
        ::close(fd);
        fs::remove(path);
    }
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
    // The WATCHDOG=1 pings that have come, with when they came; true once READY=1 came.
    bool ready = false;
    std::vector<SteadyClock::time_point> pings;
    void read() {
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
            const std::string message(buf, static_cast<std::size_t>(n));
            if (message.find("READY=1") != std::string::npos) ready = true;
            if (message.find("WATCHDOG=1") != std::string::npos) pings.push_back(SteadyClock::now());
        }
    }
};

Child startWatch(const std::string& program, const fs::path& folder, const std::string& com1, const std::string& socket,
                 long watchdogUsec) {
    return onPty([&] {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("ZADOVAZI_COM1", com1.c_str(), 1);
        portsAbsent(folder, 2);
        ::setenv("ZADOVAZI_LOCK_DIR", (folder / "lock").c_str(), 1);
        ::setenv("NOTIFY_SOCKET", socket.c_str(), 1);
        ::setenv("WATCHDOG_USEC", std::to_string(watchdogUsec).c_str(), 1);
        ::unsetenv("WATCHDOG_PID");
        ::execl(program.c_str(), program.c_str(), "--watch", static_cast<char*>(nullptr));
    });
}

// The reference: pings the socket once each interval, sleeping in between.
Child startReference(const std::string& socket, double interval) {
    return onPty([&] {
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        std::strncpy(to.sun_path, socket.c_str(), sizeof to.sun_path - 1);
        const timespec step{static_cast<time_t>(interval),
                            static_cast<long>((interval - static_cast<long>(interval)) * 1e9)};
        for (;;) {
            ::sendto(fd, "WATCHDOG=1", 10, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
            ::ppoll(nullptr, 0, &step, nullptr);
        }
    });
}

struct Measure {
    double wakeUps = 0, cpu = 0, pings = 0, longestGap = 0;
};

// Both side by side over the same time; the managers are read as they go.
std::pair<Measure, Measure> measure(Child& subject, Manager& subjectManager, bool readSubject, Child& reference,
                                    Manager& referenceManager, double seconds) {
    const double w0 = wakeUps(subject.pid), c0 = cpuSeconds(subject.pid);
    const double rw0 = wakeUps(reference.pid), rc0 = cpuSeconds(reference.pid);
    subjectManager.pings.clear();
    referenceManager.pings.clear();
    const auto t0 = SteadyClock::now();
    while (msBetween(t0, SteadyClock::now()) < seconds * 1000) {
        pollfd fds[] = {{subjectManager.fd, POLLIN, 0}, {referenceManager.fd, POLLIN, 0}, {subject.master, POLLIN, 0}};
        ::poll(fds, readSubject ? 3 : 2, 100);
        if (readSubject) subjectManager.read();
        referenceManager.read();
        drain(subject, 0, 5);
    }
    const double wall = msBetween(t0, SteadyClock::now()) / 1000;
    auto result = [&](Manager& m, double w, double c, pid_t pid) {
        Measure r{(wakeUps(pid) - w) / wall, 100 * (cpuSeconds(pid) - c) / wall,
                  static_cast<double>(m.pings.size()) / wall, 0};
        for (std::size_t i = 1; i < m.pings.size(); ++i)
            r.longestGap = std::max(r.longestGap, msBetween(m.pings[i - 1], m.pings[i]) / 1000);
        return r;
    };
    return {result(subjectManager, w0, c0, subject.pid), result(referenceManager, rw0, rc0, reference.pid)};
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const std::string program = argc > 2 ? argv[2] : ZADOVAZI_BINARY;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: bench_watchdog [seconds [program]]\n");
        return 2;
    }
    const fs::path folder = freshFolder();
    fs::create_directory(folder / "lock");
    writeSettings(folder, {"1", "ATE0V0", "2", "5", "T", "5551234", "CALLS.LOG", "DIALER.DAT"});
    const Sim sim = startSim(folder, {});
    std::printf("program: %s, modem: hayes-sim on %s, %.0f s a watchdog time\n", program.c_str(), sim.device.c_str(),
                seconds);
    bool met = true;
    int status = 0;
    struct Run {
        long usec;
        bool reads;
    } runs[] = {{3'000'000, true}, {1'000'000, true}, {300'000, true}, {100'000, true}, {100'000, false}};
    for (const Run& run : runs) {
        const double interval = static_cast<double>(run.usec) / 3e6;
        Manager manager(folder / "notify"), referenceManager(folder / "reference");
        Child w = startWatch(program, folder, sim.device, manager.path, run.usec);
        for (int i = 0; i < 300 && !manager.ready && stillRunning(w); ++i) {
            pollfd p{manager.fd, POLLIN, 0};
            ::poll(&p, 1, 100);
            manager.read();
            drain(w, 0, 5);
        }
        if (!manager.ready) {
            std::printf("WATCHDOG_USEC=%ld: not ready\n%s\n", run.usec, w.output.c_str());
            status = 2;
            endChild(w);
            break;
        }
        Child reference = startReference(referenceManager.path, interval);
        const auto [s, r] = measure(w, manager, run.reads, reference, referenceManager, seconds);
        const double ratio = r.wakeUps > 0 ? s.wakeUps / r.wakeUps : 0;
        std::printf(
            "WATCHDOG_USEC=%7ld%s: program %6.1f wake-ups/s %6.2f%% of a core %6.1f pings/s, longest gap %.3f s"
            " | reference %6.1f wake-ups/s %5.2f%% %6.1f pings/s, gap %.3f s | wake-up ratio %.2f\n",
            run.usec, run.reads ? "" : " (manager reads nothing)", s.wakeUps, s.cpu, run.reads ? s.pings : 0.0,
            s.longestGap, r.wakeUps, r.cpu, r.pings, r.longestGap, ratio);
        bool ok = s.wakeUps <= 2 * r.wakeUps + 1 && s.cpu < 5;
        // A window of a few seconds may hold one ping more of either.
        if (run.reads)
            ok = ok && (s.pings - r.pings) * seconds >= -1.5 && s.longestGap <= static_cast<double>(run.usec) / 2e6;
        if (!run.reads) {
            drain(w, 50, 500);
            std::size_t warnings = 0;
            for (std::size_t at = 0; (at = w.output.find("SERVICE MANAGER NOT READING", at)) != std::string::npos; ++at)
                ++warnings;
            const auto stopAsked = SteadyClock::now();
            ::kill(w.pid, SIGTERM);
            for (int i = 0; i < 200 && stillRunning(w); ++i) drain(w, 10, 20);
            const double stopMs = msBetween(stopAsked, SteadyClock::now());
            // The warning goes to standard output and, with its priority, to standard error: both are the pty here.
            std::printf(
                "  the warning told %zu time(s) on the terminal (once as an event, once on standard error);"
                " SIGTERM answered in %.0f ms (%s)\n",
                warnings, stopMs, stillRunning(w) ? "still running" : statusText(w.status).c_str());
            ok = ok && warnings >= 1 && warnings <= 2 && stopMs < 1000 && !stillRunning(w);
        }
        std::printf("  %s\n", ok ? "target met" : "TARGET MISSED");
        met = met && ok;
        endChild(reference);
        endChild(w);
    }
    ::kill(sim.pid, SIGTERM);
    ::waitpid(sim.pid, nullptr, 0);
    fs::remove_all(folder);
    if (status) return status;
    return met ? 0 : 1;
}
