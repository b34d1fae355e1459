#include "platform/terminal/terminal_signals.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

namespace zv {
namespace {

// A signal handler may only make async-signal-safe calls (write, tcsetattr), not
// endwin, and cannot be given anything but what lives at namespace scope. So these
// values are the only mutable ones at namespace scope in the program: the terminal
// modes of the shell, the bytes that end full-screen mode, two flags, the pipe that
// wakes a blocked wait on a resize, and the handlers ours stand in front of.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t inFullScreen = 0;  // the terminal needs putting back
volatile std::sig_atomic_t resized = 0;       // SIGWINCH arrived since the last look
int resizePipe[2] = {-1, -1};                 // a byte on it for every SIGWINCH
termios shellModesIn{}, shellModesOut{};
char endBytes[512];
std::size_t endLength = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Signals whose default action ends the program: the terminal is put back, then
// the signal goes on to what would have handled it without us.
constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                 SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE};
constexpr std::size_t endingCount = std::size(endingSignals);
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
struct sigaction previousAction[endingCount];
// Our handler is in the signal's chain: installed, or left behind a later one.
bool chained[endingCount];
struct sigaction previousWinch;
bool winchCaught = false;
std::terminate_handler previousTerminate = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

void writeAll(int fd, const char* p, std::size_t n) noexcept {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Async-signal-safe: ends full-screen mode and restores the shell's terminal modes.
void restoreFromAnywhere() noexcept {
    if (!inFullScreen) return;
    inFullScreen = 0;
    writeAll(STDOUT_FILENO, endBytes, endLength);
    ::tcsetattr(STDOUT_FILENO, TCSANOW, &shellModesOut);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &shellModesIn);
}

extern "C" void onEndingSignal(int sig) {
    const int savedErrno = errno;
    restoreFromAnywhere();
    // Hand the signal on: to the handler that was there before (a sanitizer's
    // report, for one) or to the default action, which ends the program with this
    // signal as its exit status.
    for (std::size_t i = 0; i < endingCount; ++i)
        if (endingSignals[i] == sig) ::sigaction(sig, &previousAction[i], nullptr);
    ::raise(sig);
    errno = savedErrno;
}

extern "C" void onWindowChange(int) {
    const int savedErrno = errno;
    resized = 1;
    // A wait blocked in poll() wakes on the pipe; a signal between its last look at
    // the flag and poll() would otherwise be noticed only at the next key.
    const char b = 0;
    if (resizePipe[1] >= 0) (void)!::write(resizePipe[1], &b, 1);
    errno = savedErrno;
}

[[noreturn]] void onTerminate() {
    restoreFromAnywhere();
    if (previousTerminate) previousTerminate();  // prints the exception, aborts
    std::abort();
}

extern "C" void onExit() { restoreFromAnywhere(); }

bool isOurs(int sig, void (*handler)(int)) {
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    return (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == handler;
}

}  // namespace

void keepShellModes() {
    ::tcgetattr(STDIN_FILENO, &shellModesIn);
    ::tcgetattr(STDOUT_FILENO, &shellModesOut);
}

void restoreShellModes(int when) {
    ::tcsetattr(STDOUT_FILENO, when, &shellModesOut);
    ::tcsetattr(STDIN_FILENO, when, &shellModesIn);
}

void setFullScreenEndBytes(std::string_view bytes) {
    endLength = std::min(bytes.size(), sizeof endBytes);
    std::memcpy(endBytes, bytes.data(), endLength);
}

bool fullScreenMarked() { return inFullScreen != 0; }
void markFullScreen(bool on) { inFullScreen = on ? 1 : 0; }

void catchTerminalSignals() {
    for (std::size_t i = 0; i < endingCount; ++i) {
        if (chained[i]) continue;  // still behind a later handler, which hands the signal on to ours
        struct sigaction old {};
        ::sigaction(endingSignals[i], nullptr, &old);
        // A signal the parent set to be ignored (nohup) stays ignored.
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = onEndingSignal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(endingSignals[i], &sa, &previousAction[i]);
        chained[i] = true;
    }
    // No SA_RESTART: the wait for a key wakes up and redraws at once.
    if (resizePipe[0] < 0 && ::pipe2(resizePipe, O_NONBLOCK | O_CLOEXEC) != 0) resizePipe[0] = resizePipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = onWindowChange;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGWINCH, &sa, &previousWinch);
    winchCaught = true;
    previousTerminate = std::set_terminate(onTerminate);
    static const bool exitHook = (std::atexit(onExit), true);  // exit() without unwinding
    (void)exitHook;
}

void releaseTerminalSignals() {
    for (std::size_t i = 0; i < endingCount; ++i) {
        if (!chained[i] || !isOurs(endingSignals[i], onEndingSignal)) continue;
        ::sigaction(endingSignals[i], &previousAction[i], nullptr);
        chained[i] = false;
    }
    if (winchCaught && isOurs(SIGWINCH, onWindowChange)) ::sigaction(SIGWINCH, &previousWinch, nullptr);
    winchCaught = false;
    for (int& fd : resizePipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (std::get_terminate() == onTerminate) std::set_terminate(previousTerminate);
}

int resizeWakeDescriptor() { return resizePipe[0]; }

bool windowResized() { return resized != 0; }

void takeResizeNotice() {
    resized = 0;
    char buf[64];
    while (resizePipe[0] >= 0 && ::read(resizePipe[0], buf, sizeof buf) > 0) {
    }
}

}  // namespace zv
