// bench_ring_wait: what the ring monitor costs while it waits for a call.
//
//   bench_ring_wait [seconds]        (default 5)
//
// Runs ACTIVATE's waiting phase in this process with the real clock, the real serial
// layer (COM1 mapped to a pseudo-terminal, whose missing modem lines read as "no
// ring") and a keyboard that, like the terminal's, waits 10 ms for a key on every
// empty read; after the given time it holds ESC. Measures:
//   - ring-indicator samples per second (target: at least 20)
//   - CPU time used, as a share of one core (target: under 1%), leaving out the
//     bench's own screen comparison
//   - key reads at which the screen differed from the read before, after the first
//     second (target: 0; the terminal backend then sends nothing)
// Exit status 0 when every target is met, 1 when one is missed, 2 when the run failed.
#include <pty.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "notify/call_list.hpp"
#include "notify/ring_monitor.hpp"
#include "platform/posix_files.hpp"
#include "platform/posix_serial.hpp"
#include "platform/services.hpp"
#include "platform/system_clock.hpp"
#include "platform/text_screen.hpp"
#include "settings/derived_settings.hpp"

namespace {

using Steady = std::chrono::steady_clock;

double secondsBetween(Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool sameCells(const zv::TextScreen& a, const zv::TextScreen& b) {
    for (int r = 1; r <= zv::TextScreen::Rows; ++r)
        for (int c = 1; c <= zv::TextScreen::Cols; ++c)
            if (!(a.cell(r, c) == b.cell(r, c))) return false;
    return true;
}

// No key for `quietFor` seconds (each empty read waits 10 ms, as the terminal's
// does), then ESC on every read. Counts the reads at which the screen had changed.
class BenchKeyboard : public zv::Keyboard {
public:
    BenchKeyboard(const zv::TextScreen& screen, double quietFor) : screen_(screen), quietFor_(quietFor) {}
    std::string poll() override {
        const double t = secondsBetween(start_, Steady::now());
        if (t >= 1.0) {
            const double before = processCpu();
            if (previous_ && !sameCells(*previous_, screen_)) ++changedScreens;
            previous_ = screen_;
            checkingCpu += processCpu() - before;
        }
        if (t >= quietFor_) return "\x1b";
        timespec tenMs{0, 10'000'000};
        nanosleep(&tenMs, nullptr);
        return "";
    }
    long changedScreens = 0;
    double checkingCpu = 0;  // CPU time of the screen comparison itself, not the program's

private:
    static double processCpu() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }
    const zv::TextScreen& screen_;
    double quietFor_;
    Steady::time_point start_ = Steady::now();
    std::optional<zv::TextScreen> previous_;
};

// The serial layer, counting the ring-indicator samples.
class CountingSerial : public zv::Serial {
public:
    explicit CountingSerial(zv::Serial& real) : real_(real) {}
    std::uint16_t comBaseAddress(int port) override { return real_.comBaseAddress(port); }
    std::uint16_t readUartStatus(std::uint16_t base) override {
        ++samples;
        return real_.readUartStatus(base);
    }
    bool channelOpen() const override { return real_.channelOpen(); }
    void openChannel(const std::string& device) override { real_.openChannel(device); }
    void writeLine(const std::string& text) override { real_.writeLine(text); }
    int received() override { return real_.received(); }
    char take() override { return real_.take(); }
    int channelFd() const override { return real_.channelFd(); }
    void closeChannel() override { real_.closeChannel(); }
    void dropLine(double seconds) override { real_.dropLine(seconds); }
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

    const double cpuBefore = cpuSeconds();
    const auto wallBefore = Steady::now();
    zv::ringMonitor(sys, derived, calls);
    const double wall = secondsBetween(wallBefore, Steady::now());
    const double cpu = cpuSeconds() - cpuBefore - keyboard.checkingCpu;
    close(master);
    close(slave);

    if (screen.rowText(5).rfind("   CALLS RECEIVED:", 0) != 0) {
        std::fprintf(stderr, "bench_ring_wait: the list screen was not shown (port check failed?)\n");
        return 2;
    }
    const double perSecond = serial.samples / wall;
    const double cpuShare = 100.0 * cpu / wall;
    std::printf("waited            %.2f s\n", wall);
    std::printf("RI samples        %ld (%.1f per second; target >= 20)\n", serial.samples, perSecond);
    std::printf("CPU               %.3f s (%.2f%% of one core; target < 1%%)\n", cpu, cpuShare);
    std::printf("screen changes    %ld key reads after the first second (target 0)\n", keyboard.changedScreens);
    const bool met = perSecond >= 20 && cpuShare < 1.0 && keyboard.changedScreens == 0;
    std::printf("%s\n", met ? "all targets met" : "TARGET MISSED");
    return met ? 0 : 1;
}
