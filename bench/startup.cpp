// bench_startup: how long the program takes from its start to its title screen, and
// how much memory it holds at rest there, beside picocom (Debian's small serial
// terminal program) started the same way in the same run.
//
//   bench_startup [rounds [program...]]   (default: 30 rounds, the built zadovazi)
//
// Each round starts every subject on an 80x25 pseudo-terminal (TERM=xterm-256color,
// LANG=C.UTF-8) in a fresh temporary folder, with COM1 to COM4 mapped to devices
// that do not exist, and times from the fork until its screen shows what it shows
// when ready ("Press any key to continue" for the program, "Terminal ready" for
// picocom, which is given a pseudo-terminal of the benchmark's as its port and
// --nolock, so that no lock folder is touched). After half a second at rest it
// reads the resident memory (VmRSS) and the shared libraries mapped from /proc,
// then ends the subject with SIGTERM. The subjects take turns within each round,
// so the machine's load falls on all of them alike. Several programs can be given:
// a build from before a change and one from after it, say.
//
// Targets, for every program given: median start-up at most 3 times picocom's and
// below 20 ms, resident memory at rest at most 4 times picocom's, and no libsystemd
// mapped. Exit status 0 when every target is met, 1 when one is missed, 2 when the
// run failed (picocom missing: apt-get install picocom).
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pty_bench.hpp"

namespace {

using namespace bench;

struct Subject {
    Subject(std::string n, std::vector<std::string> c, std::string ready)
        : name(std::move(n)), command(std::move(c)), readyText(std::move(ready)) {}
    std::string name;
    std::vector<std::string> command;
    std::string readyText;
    std::vector<double> startMs;
    std::vector<double> rssKb;
    std::size_t libraries = 0;
    bool systemdMapped = false;
    int failures = 0;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile90(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 9 / 10)];
}

double residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.substr(6).c_str());
    return 0;
}

// The shared libraries the process has mapped.
std::set<std::string> librariesOf(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> found;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) found.insert(path);
    }
    return found;
}

std::string which(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// One start of the subject in its own folder: the time to its ready screen, then
// its memory at rest.
void measureOnce(Subject& s, const fs::path& folder) {
    fs::create_directories(folder);
    const auto start = SteadyClock::now();
    Child c = onPty([&] {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        portsAbsent(folder);
        ::setenv("ZADOVAZI_LOCK_DIR", (folder / "no-lock-folder").c_str(), 1);
        execCommand(s.command);
    });
    double ms = -1;
    const auto limit = start + std::chrono::seconds(5);
    while (SteadyClock::now() < limit && stillRunning(c)) {
        drain(c, 1, 5);
        if (c.output.find(s.readyText) != std::string::npos) {
            ms = msBetween(start, SteadyClock::now());
            break;
        }
    }
    if (ms < 0) {
        ++s.failures;
        std::fprintf(stderr, "%s never showed \"%s\"; its output: %s\n", s.name.c_str(), s.readyText.c_str(),
                     c.output.substr(0, 400).c_str());
        endChild(c);
        return;
    }
    drain(c, 500, 2000);  // at rest: nothing more to draw
    s.startMs.push_back(ms);
    s.rssKb.push_back(residentKb(c.pid));
    const std::set<std::string> libs = librariesOf(c.pid);
    s.libraries = libs.size();
    s.systemdMapped = std::any_of(libs.begin(), libs.end(),
                                  [](const std::string& l) { return l.find("libsystemd") != std::string::npos; });
    endChild(c);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int rounds = 30;
    if (argc > 1) rounds = std::atoi(argv[1]);
    std::vector<std::string> programs;
    for (int i = 2; i < argc; ++i) programs.emplace_back(fs::absolute(argv[i]).string());
    if (programs.empty()) programs.emplace_back(ZADOVAZI_BINARY);
    if (rounds < 1) {
        std::fprintf(stderr, "usage: bench_startup [rounds [program...]]\n");
        return 2;
    }
    const std::string picocom = which("picocom");
    if (picocom.empty()) {
        std::fprintf(stderr, "bench_startup: picocom, the reference, is not installed (apt-get install picocom)\n");
        return 2;
    }
    // picocom's port: a pseudo-terminal that nothing answers.
    int portMaster = -1, portSlave = -1;
    char portName[128];
    if (::openpty(&portMaster, &portSlave, portName, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 2;
    }

    std::vector<Subject> subjects;
    for (const std::string& p : programs)
        subjects.emplace_back(p, std::vector<std::string>{p}, "Press any key to continue");
    subjects.emplace_back("picocom (reference)",
                          std::vector<std::string>{picocom, "--nolock", "--noreset", "--baud", "9600", portName},
                          "Terminal ready");

    const fs::path folder = freshFolder();
    std::printf("%d rounds; each subject on an 80x25 pseudo-terminal, a fresh folder a start\n", rounds);
    for (int r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i < subjects.size(); ++i)
            measureOnce(subjects[i], folder / ("round" + std::to_string(r) + "-" + std::to_string(i)));
    fs::remove_all(folder);
    ::close(portMaster);
    ::close(portSlave);

    const Subject& reference = subjects.back();
    if (reference.startMs.empty()) return 2;
    const double refStart = median(reference.startMs), refRss = median(reference.rssKb);
    std::printf("\n%-42s | %-28s | %-22s | %s\n", "subject", "start-up ms: median  p90", "resident at rest MB",
                "libraries  ratio to picocom (start-up, memory)");
    bool ok = true;
    for (const Subject& s : subjects) {
        if (s.startMs.empty()) {
            ok = false;
            continue;
        }
        const double start = median(s.startMs), rss = median(s.rssKb);
        std::printf("%-42s | %13.2f %9.2f | %22.2f | %9zu  %.2f, %.2f%s\n", s.name.c_str(), start,
                    percentile90(s.startMs), rss / 1024, s.libraries, start / refStart, rss / refRss,
                    s.systemdMapped ? "  (libsystemd mapped)" : "");
        if (&s == &reference) continue;
        const bool met =
            s.failures == 0 && start <= 3 * refStart && start < 20 && rss <= 4 * refRss && !s.systemdMapped;
        if (!met) std::printf("  %s misses a target\n", s.name.c_str());
        ok = ok && met;
    }
    return ok ? 0 : 1;
}
