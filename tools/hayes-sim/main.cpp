// hayes-sim: a simulated Hayes modem on a pseudo-terminal.
//
// The simulator keeps the terminal side of the pseudo-terminal open itself, so the
// line stays up however often the program opens and closes it, and bytes the
// program writes are never lost to a closed line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "control_fifo.hpp"
#include "hayes_modem.hpp"
#include "sim_options.hpp"

namespace {

volatile sig_atomic_t stopRequested = 0;
void onStopSignal(int) { stopRequested = 1; }

using Steady = std::chrono::steady_clock;

// Bytes as readable text: printable ASCII as it is, \r \n \\ and \xHH for the rest.
std::string escaped(std::string_view bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        if (c == '\r')
            s += "\\r";
        else if (c == '\n')
            s += "\\n";
        else if (c == '\\')
            s += "\\\\";
        else if (c >= 0x20 && c < 0x7F)
            s += static_cast<char>(c);
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        }
    }
    return s;
}

class Transcript {
public:
    explicit Transcript(const std::string& path) {
        if (!path.empty()) file_ = std::fopen(path.c_str(), "w");
    }
    ~Transcript() {
        if (file_) std::fclose(file_);
    }
    bool failed(const std::string& path) const { return !path.empty() && !file_; }
    void note(double when, char direction, std::string_view bytes) {
        if (!file_ || bytes.empty()) return;
        std::fprintf(file_, "%10.3f %c %s\n", when, direction, escaped(bytes).c_str());
        std::fflush(file_);
    }

private:
    std::FILE* file_ = nullptr;
};

struct Line {
    int master = -1;
    int slave = -1;
    std::string path;
};

bool openLine(Line& line) {
    line.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line.master < 0 || ::grantpt(line.master) != 0 || ::unlockpt(line.master) != 0) return false;
    char name[128];
    if (::ptsname_r(line.master, name, sizeof name) != 0) return false;
    line.path = name;
    line.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line.slave < 0) return false;
    termios t{};
    if (::tcgetattr(line.slave, &t) == 0) {
        ::cfmakeraw(&t);  // no echo of the modem's own answers back into it
        ::tcsetattr(line.slave, TCSANOW, &t);
    }
    int flags = ::fcntl(line.master, F_GETFL);
    ::fcntl(line.master, F_SETFL, flags | O_NONBLOCK);
    return true;
}

// Sends to the program; what the line cannot take now is dropped, as nobody reads it.
void sendBytes(int master, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(master, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

constexpr long DtrLook = 100'000'000;  // nanoseconds

// True when the program has just dropped DTR: the line's speed went to 0.
bool dtrDropped(const Line& line, bool& wasLow) {
    termios t{};
    const bool low = ::tcgetattr(line.slave, &t) == 0 && ::cfgetospeed(&t) == B0;
    const bool was = std::exchange(wasLow, low);
    return low && !was;
}

bool makeLink(const std::string& link, const std::string& target) {
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "hayes-sim: %s exists and is not a symbolic link\n", link.c_str());
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "hayes-sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Removes the link only while it still points at this simulator's line.
void removeLink(const std::string& link, const std::string& target) {
    if (link.empty()) return;
    char buf[512];
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n < 0) return;
    buf[n] = '\0';
    if (target == buf) ::unlink(link.c_str());
}

// Each control line places a call at once; a bad one is told on stderr.
void placeCalls(hayes::ControlFifo& control, hayes::IncomingCalls& calls, double now) {
    for (const std::string& text : control.takeLines()) {
        hayes::IncomingCall call;
        std::string error;
        if (hayes::parseControlLine(text, call, error))
            calls.place(call, now);
        else
            std::fprintf(stderr, "hayes-sim: %s\n", error.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    hayes::SimOptions options;
    std::string error;
    if (!hayes::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "hayes-sim: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(hayes::usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(hayes::versionText().c_str(), stdout);
        return 0;
    }

    Transcript transcript(options.transcript);
    if (transcript.failed(options.transcript)) {
        std::fprintf(stderr, "hayes-sim: cannot write %s\n", options.transcript.c_str());
        return 1;
    }
    Line line;
    if (!openLine(line)) {
        std::fprintf(stderr, "hayes-sim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    if (!options.link.empty() && !makeLink(options.link, line.path)) return 1;
    hayes::ControlFifo control;
    if (!options.control.empty() && !control.open(options.control, error)) {
        std::fprintf(stderr, "hayes-sim: %s\n", error.c_str());
        removeLink(options.link, line.path);
        return 1;
    }

    // Signals wait blocked and are taken only inside ppoll, so none is missed.
    sigset_t stops, waitMask;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGHUP);
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", line.path.c_str());
    std::fflush(stdout);

    hayes::HayesModem modem(options.dials, *options.personality);
    bool dtrWasLow = false;
    const auto start = Steady::now();
    auto now = [&] { return std::chrono::duration<double>(Steady::now() - start).count(); };
    hayes::IncomingCalls calls(options.cadence);
    for (const hayes::IncomingCall& call : options.calls) calls.place(call, call.after);

    while (!stopRequested && !modem.hungUp()) {
        timespec wait{};
        timespec* timeout = nullptr;
        double untilDue = std::min(modem.nextDue(), calls.nextDue()) - now();
        if (std::isfinite(untilDue)) {
            if (untilDue < 0) untilDue = 0;
            wait.tv_sec = static_cast<time_t>(untilDue);
            wait.tv_nsec = static_cast<long>((untilDue - static_cast<double>(wait.tv_sec)) * 1e9);
            timeout = &wait;
        }
        // A pseudo-terminal has no DTR: the program hangs up by setting the line's speed
        // to 0, which is looked at every tenth of a second.
        if (!timeout || wait.tv_sec > 0 || wait.tv_nsec > DtrLook) {
            wait = timespec{0, DtrLook};
            timeout = &wait;
        }
        pollfd fds[2]{{line.master, POLLIN, 0}, {control.fd(), POLLIN, 0}};
        pollfd& p = fds[0];
        int r = ::ppoll(fds, 2, timeout, &waitMask);
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && (p.revents & POLLIN)) {
            char buf[512];
            ssize_t n = ::read(line.master, buf, sizeof buf);
            if (n > 0) {
                std::string_view in(buf, static_cast<std::size_t>(n));
                transcript.note(now(), '<', in);
                std::string out = modem.receive(in, now());
                transcript.note(now(), '>', out);
                sendBytes(line.master, out);
            }
        }
        if (r > 0 && !(p.revents & POLLIN)) ::usleep(10000);  // no spinning on a line state we cannot clear
        if (r > 0 && (fds[1].revents & POLLIN)) placeCalls(control, calls, now());
        std::string out = modem.due(now()) + calls.due(now(), modem, std::time(nullptr));
        transcript.note(now(), '>', out);
        sendBytes(line.master, out);
        if (dtrDropped(line, dtrWasLow)) {
            modem.dtrDropped();
            transcript.note(now(), '!', "DTR dropped: on hook");
        }
    }

    if (modem.hungUp()) transcript.note(now(), '!', "line vanished");
    removeLink(options.link, line.path);
    ::close(line.slave);
    ::close(line.master);
    return 0;
}
