// bench_ring_wait: what the ring monitor costs while it waits for a call.
//
//   bench_ring_wait [seconds]        (default 5)
//
// Runs ACTIVATE in this process with the real clock, the real serial layer (COM1
// mapped to a pseudo-terminal, whose missing modem lines read as "no ring") and a
// keyboard that waits as the terminal's does: an empty poll() waits 10 ms, a
// waitKey() blocks in ppoll() on the wake sources (the modem channel, the ring
// line's watch) until one has input or its time is up. The waiting rows show at once
// while the modem is made ready for calls (nobody answers on the pty, so the
// preparation takes its longest pauses, some 6 s); the measuring begins 6.5 s after
// the waiting rows show, and after the given time ESC is held. Measures, over the wait:
//   - the waiting loop's wake-ups (returns of a key wait that found no key) per
//     second (target: at most 0.2)
//   - the process's voluntary context switches per second, all its threads (a pty
//     has no modem lines and gets no ring line watch; a driver with modem lines but
//     without TIOCMIWAIT gets one that samples them at 20 Hz: reported)
//   - ring-indicator samples (each pass samples once; reported)
//   - CPU time used, as a share of one core (target: under 1%), leaving out the
//     bench's own screen comparison
//   - key reads at which the screen differed from the read before, after the first
//     second (target: 0; the terminal backend then sends nothing)
// Exit status 0 when every target is met, 1 when one is missed, 2 when the run failed.
#include <poll.h>
#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "activate/ring_monitor.hpp"
#include "notify/call_list.hpp"
#include "notify/notifier.hpp"
#include "platform/clock/system_clock.hpp"
#include "platform/files/posix_files.hpp"
#include "platform/serial/posix_serial.hpp"
#include "platform/services.hpp"
#include "platform/terminal/text_screen.hpp"
#include "settings/derived_settings.hpp"

namespace {

using Steady = std::chrono::steady_clock;

double secondsBetween(Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

bool sameCells(const zv::TextScreen& a, const zv::TextScreen& b) {
    for (int r = 1; r <= zv::TextScreen::Rows; ++r)
        for (int c = 1; c <= zv::TextScreen::Cols; ++c)
            if (!(a.cell(r, c) == b.cell(r, c))) return false;
    return true;
}

// The voluntary context switches of every thread of this process so far.
long contextSwitches() {
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atol(line.c_str() + 24);
    }
    return total;
}

// No key for `quietFor` seconds from the moment the waiting rows show, then ESC on
// every read. Counts the reads at which the screen had changed and the wake-ups.
class BenchKeyboard : public zv::Keyboard {
public:
    BenchKeyboard(const zv::TextScreen& screen, double quietFor) : screen_(screen), quietFor_(quietFor) {}
    std::string poll() override {
        if (const std::string k = look(); !k.empty()) return k;
        timespec tenMs{0, 10'000'000};
        nanosleep(&tenMs, nullptr);
        return "";
    }
    std::string waitKey(double seconds) override {
        if (const std::string k = look(); !k.empty()) return k;
        if (waiting_) seconds = std::min(seconds, quietFor_ - secondsBetween(*waiting_, Steady::now()));
        if (rowsAt_ && !waiting_)
            seconds = std::min(seconds, PreparationTime - secondsBetween(*rowsAt_, Steady::now()));
        std::vector<pollfd> fds;
        for (int fd : wakeSources_) fds.push_back({fd, POLLIN, 0});
        const long ns = static_cast<long>(std::max(0.0, seconds) * 1e9);
        timespec ts{ns / 1'000'000'000, ns % 1'000'000'000};
        ppoll(fds.data(), fds.size(), &ts, nullptr);
        if (waiting_) ++wakeUps;
        return "";
    }
    void addWakeSource(int fd) override { wakeSources_.push_back(fd); }
    void removeWakeSource(int fd) override { std::erase(wakeSources_, fd); }

    // From the first read at which the waiting rows showed.
    std::optional<Steady::time_point> waiting_;
    long wakeUps = 0;
    long switchesAtStart = 0;
    std::optional<long> switchesAtEnd;
    long changedScreens = 0;
    double checkingCpu = 0;  // CPU time of the screen comparison itself, not the program's
    double cpuAtStart = 0;
    long samplesAtStart = 0;
    const long* samples = nullptr;

private:
    std::string look() {
        if (!rowsAt_ && screen_.rowText(1).rfind("WAITING FOR INCOMING CALL...", 0) == 0) rowsAt_ = Steady::now();
        // Nobody answers on the pty: the modem's preparation has its longest pauses.
        if (!waiting_ && rowsAt_ && secondsBetween(*rowsAt_, Steady::now()) >= PreparationTime) {
            waiting_ = Steady::now();
            switchesAtStart = contextSwitches();
            cpuAtStart = processCpu();
            samplesAtStart = samples ? *samples : 0;
        }
        if (!waiting_) return "";
        const double t = secondsBetween(*waiting_, Steady::now());
        if (t >= 1.0) {
            const double before = processCpu();
            if (previous_ && !sameCells(*previous_, screen_)) ++changedScreens;
            previous_ = screen_;
            checkingCpu += processCpu() - before;
        }
        if (t < quietFor_) return "";
        // Read while every thread still runs: the ring line's watch ends with the wait.
        if (!switchesAtEnd) switchesAtEnd = contextSwitches();
        return "\x1b";
    }

public:
    static double processCpu() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }

private:
    static constexpr double PreparationTime = 6.5;
    std::optional<Steady::time_point> rowsAt_;
    std::vector<int> wakeSources_;
    const zv::TextScreen& screen_;
    double quietFor_;
    Steady::time_point start_ = Steady::now();
    std::optional<zv::TextScreen> previous_;
};

// The serial layer, counting the ring-indicator samples.
class CountingSerial : public zv::Serial {
public:
    explicit CountingSerial(zv::Serial& real) : real_(real) {}
    bool portAvailable(int port) override { return real_.portAvailable(port); }
    zv::ModemLines modemLines(int port) override {
        ++samples;
        return real_.modemLines(port);
    }
    long ringIndicatorChanges(int port) override { return real_.ringIndicatorChanges(port); }
    bool channelOpen() const override { return real_.channelOpen(); }
    void openChannel(const std::string& device) override { real_.openChannel(device); }
    void writeLine(const std::string& text) override { real_.writeLine(text); }
    int received() override { return real_.received(); }
    char take() override { return real_.take(); }
    int channelFd() const override { return real_.channelFd(); }
    std::unique_ptr<zv::LineChangeWatch> watchRingIndicator() override { return real_.watchRingIndicator(); }
    void closeChannel() override { real_.closeChannel(); }
    void hangUp(double seconds) override { real_.hangUp(seconds); }
    long samples = 0;

private:
    zv::Serial& real_;
};

class FailingTrap : public zv::ErrorTrap {
public:
    void handle(const zv::PlatformError& failure) override {
        std::fprintf(stderr, "bench_ring_wait: error %d: %s\n", failure.code(), failure.what());
        std::exit(2);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (!(seconds > 1.5)) {
        std::fprintf(stderr, "usage: bench_ring_wait [seconds > 1.5]\n");
        return 2;
    }

    // COM1 is a pseudo-terminal: a terminal device without modem lines.
    int master = -1, slave = -1;
    char slaveName[256] = {};
    if (openpty(&master, &slave, slaveName, nullptr, nullptr) != 0) {
        std::perror("bench_ring_wait: openpty");
        return 2;
    }
    const std::string com1 = slaveName;
    zv::PosixSerial posixSerial([com1](const char* name) -> const char* {
        if (std::strcmp(name, "ZADOVAZI_LOCK_DIR") == 0) return "/nonexistent/lock";
        return std::strcmp(name, "ZADOVAZI_COM1") == 0 ? com1.c_str() : nullptr;
    });
    CountingSerial serial(posixSerial);

    zv::TextScreen screen;
    BenchKeyboard keyboard(screen, seconds);
    zv::SystemClock clock;
    zv::PosixFiles files;
    FailingTrap trap;
    zv::Services sys{screen, keyboard, clock, files, serial, trap};

    zv::DerivedSettings derived;
    derived.comPort = 1;
    derived.comDevice = "COM1:";
    derived.initString = "ATV0";
    derived.ringCount = 3;  // no ring comes, so no call is made
    derived.callWait = 10;
    derived.dialCommand = "ATDT5551234";
    zv::CallList calls;

    keyboard.samples = &serial.samples;
    zv::SilentNotifier silent;  // nothing told, nothing run
    zv::ringMonitor(sys, derived, calls, silent.get());
    if (!keyboard.waiting_) {
        std::fprintf(stderr, "bench_ring_wait: the waiting rows never showed\n");
        return 2;
    }
    const double wall = secondsBetween(*keyboard.waiting_, Steady::now());
    const double cpu = BenchKeyboard::processCpu() - keyboard.cpuAtStart - keyboard.checkingCpu;
    const long switches = keyboard.switchesAtEnd.value_or(contextSwitches()) - keyboard.switchesAtStart;
    const long samples = serial.samples - keyboard.samplesAtStart;
    close(master);
    close(slave);

    if (screen.rowText(5).rfind("   CALLS RECEIVED:", 0) != 0) {
        std::fprintf(stderr, "bench_ring_wait: the list screen was not shown (port check failed?)\n");
        return 2;
    }
    const double wakeUps = static_cast<double>(keyboard.wakeUps) / wall;
    const double cpuShare = 100.0 * cpu / wall;
    std::printf("waited            %.2f s (from the waiting rows)\n", wall);
    std::printf("loop wake-ups     %ld (%.2f per second; target <= 0.2)\n", keyboard.wakeUps, wakeUps);
    std::printf("context switches  %ld (%.1f per second, every thread)\n", switches,
                static_cast<double>(switches) / wall);
    std::printf("RI samples        %ld (%.2f per second)\n", samples, static_cast<double>(samples) / wall);
    std::printf("CPU               %.3f s (%.2f%% of one core; target < 1%%)\n", cpu, cpuShare);
    std::printf("screen changes    %ld key reads after the first second (target 0)\n", keyboard.changedScreens);
    const bool met = wakeUps <= 0.2 && cpuShare < 1.0 && keyboard.changedScreens == 0;
    std::printf("%s\n", met ? "all targets met" : "TARGET MISSED");
    return met ? 0 : 1;
}
