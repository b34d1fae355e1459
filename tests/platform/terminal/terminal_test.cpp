// The real terminal backend on a pseudo-terminal: it refuses what is not a
// full-screen terminal, puts the user's terminal back on every way the program
// can end (a user left with a terminal that echoes nothing has lost his shell),
// draws program bytes as glyphs, and tells the user when the window is too small.
#include "platform/terminal/terminal.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "fakes/temp_folder.hpp"
#include "fakes/thread_sanitizer.hpp"
#include "platform/serial/uucp_lock.hpp"
#include "platform/terminal/terminal_signals.hpp"

namespace zv {
namespace {

struct PtyRun {
    std::string output;  // everything the program wrote to its terminal
    int status = 0;      // as waitpid gives it
    termios after{};     // the terminal's modes once the program has ended
};

// Runs `program` in a child process on a new pseudo-terminal. The child calls
// `ready` once it has drawn; the parent then runs `then` with the child's pid
// and the terminal's master side (which it may close: the window going away).
PtyRun runOnPty(int cols, int rows, const char* term, const std::function<void(std::function<void()> ready)>& program,
                const std::function<void(pid_t, int& master)>& then = {}) {
    int sync[2];
    if (::pipe(sync) != 0) throw std::runtime_error("pipe");
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) throw std::runtime_error("forkpty");
    if (pid == 0) {
        ::close(sync[0]);
        ::setenv("TERM", term, 1);
        program([&] {
            const char c = 'r';
            (void)!::write(sync[1], &c, 1);
        });
        ::_exit(0);
    }
    ::close(sync[1]);
    // The parent keeps the terminal open too, to read its modes after the child is gone.
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    PtyRun run;
    bool readySeen = false, ended = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < giveUp) {
        pollfd p[2] = {{master, POLLIN, 0}, {sync[0], POLLIN, 0}};  // a closed master (-1) is skipped
        const int n = ::poll(p, readySeen ? 1 : 2, 20);
        if (n > 0 && (p[0].revents & POLLIN)) {
            char buf[4096];
            const ssize_t got = ::read(master, buf, sizeof buf);
            if (got > 0) run.output.append(buf, static_cast<std::size_t>(got));
            continue;
        }
        if (!readySeen && n > 0 && (p[1].revents & (POLLIN | POLLHUP))) {
            readySeen = true;
            if (then) then(pid, master);
            continue;
        }
        if (n == 0 && ended) break;  // the child is gone and its last output read
        if (!ended && ::waitpid(pid, &run.status, WNOHANG) == pid) ended = true;
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &run.status, 0);
        ADD_FAILURE() << "the program did not end";
    }
    ::tcgetattr(slave, &run.after);
    ::close(slave);
    if (master >= 0) ::close(master);
    ::close(sync[0]);
    return run;
}

// Polls as the program's key-wait loops do, until something ends the process.
[[noreturn]] void waitForever(Terminal& t) {
    for (;;) t.poll();
}

bool terminalPutBack(const PtyRun& run) {
    const bool modes = (run.after.c_lflag & ICANON) && (run.after.c_lflag & ECHO) && (run.after.c_lflag & ISIG) &&
                       (run.after.c_iflag & ICRNL);
    const bool normalScreen = run.output.rfind("\x1b[?1049l") != std::string::npos &&
                              run.output.rfind("\x1b[?1049l") > run.output.rfind("\x1b[?1049h");
    return modes && normalScreen;
}

struct Ending {
    const char* what;
    std::function<void(Terminal&)> inChild;  // after drawing
    int signalSent;                          // 0: none
    bool bySignal;
    int code;  // the signal or the exit status
};

std::ostream& operator<<(std::ostream& os, const Ending& e) { return os << e.what; }

class WaysOut : public ::testing::TestWithParam<Ending> {};

TEST_P(WaysOut, PutTheTerminalBackAndEndAsTheyShould) {
    const Ending& e = GetParam();
    if (test::UnderThreadSanitizer && e.signalSent) GTEST_SKIP() << test::SignalLostUnderThreadSanitizer;
    const PtyRun run = runOnPty(
        80, 25, "xterm-256color",
        [&](std::function<void()> ready) {
            TextScreen screen;
            Terminal t(screen);
            screen.print("drawn");
            t.present();
            ready();
            e.inChild(t);
        },
        [&](pid_t pid, int&) {
            if (e.signalSent) ::kill(pid, e.signalSent);
        });
    EXPECT_TRUE(terminalPutBack(run)) << "modes " << std::hex << run.after.c_lflag;
    if (e.bySignal) {
        ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
        EXPECT_EQ(WTERMSIG(run.status), e.code);
    } else {
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), e.code);
    }
}

// As when an exception leaves main: std::terminate with the exception in flight.
[[noreturn]] void throwWhereNothingCatches() {
    try {
        throw std::runtime_error("something broke");
    } catch (...) {
        std::terminate();
    }
}

const Ending endings[] = {
    {"leave",
     [](Terminal& t) {
         t.leave();
         t.leave();
     },
     0, false, 0},
    {"destructor", [](Terminal&) {}, 0, false, 0},
    {"exit without unwinding", [](Terminal&) { std::exit(3); }, 0, false, 3},
    {"SIGTERM", waitForever, SIGTERM, true, SIGTERM},
    {"SIGHUP", waitForever, SIGHUP, true, SIGHUP},
    {"SIGINT from outside", waitForever, SIGINT, true, SIGINT},
    {"uncaught exception", [](Terminal&) { throwWhereNothingCatches(); }, 0, true, SIGABRT},
    {"abort", [](Terminal&) { std::abort(); }, 0, true, SIGABRT},
};

std::string endingName(const ::testing::TestParamInfo<Ending>& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Terminal, WaysOut, ::testing::ValuesIn(endings), endingName);

TEST(Terminal, AFatalErrorIsReportedOnTheNormalScreen) {
    const PtyRun run = runOnPty(80, 25, "xterm-256color", [](std::function<void()> ready) {
        TextScreen screen;
        Terminal t(screen);
        t.present();
        ready();
        throwWhereNothingCatches();
    });
    const auto message = run.output.find("something broke");
    ASSERT_NE(message, std::string::npos);
    EXPECT_GT(message, run.output.rfind("\x1b[?1049l")) << "the message went to the full-screen page";
}

// What closing the terminal window does to the program: its terminal goes away.
void closeTheWindow(pid_t, int& master) {
    ::close(master);
    master = -1;
}

TEST(Terminal, AProgramThatIgnoresHangUpsStillEndsWhenItsTerminalGoesAway) {
    // Started under nohup, the window then closed: polling a dead terminal would
    // spin for ever at full speed.
    const PtyRun run = runOnPty(
        80, 25, "xterm-256color",
        [](std::function<void()> ready) {
            std::signal(SIGHUP, SIG_IGN);
            TextScreen screen;
            Terminal t(screen);
            t.present();
            ready();
            waitForever(t);
        },
        closeTheWindow);
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), SIGHUP);
}

TEST(Terminal, AHangUpIgnoredUnderNohupLeavesTheProgramInFullScreen) {
    // Started under nohup, the program is sent a hang-up while it runs: the signal is
    // ignored as its parent asked, so the program goes on in full-screen mode, its
    // terminal modes untouched, and not on a screen it has left while still running.
    const PtyRun run = runOnPty(80, 25, "xterm-256color", [](std::function<void()> ready) {
        auto mark = [](const char* m) { (void)!::write(STDOUT_FILENO, m, std::strlen(m)); };
        std::signal(SIGHUP, SIG_IGN);
        TextScreen screen;
        Terminal t(screen);
        screen.print("drawn");
        t.present();
        std::raise(SIGHUP);  // delivered before raise returns
        termios now{};
        ::tcgetattr(STDIN_FILENO, &now);
        mark((now.c_lflag & ICANON) == 0 && fullScreenMarked() ? "<FULL SCREEN>" : "<PUT BACK>");
        ready();
    });
    const auto marked = run.output.find("<FULL SCREEN>");
    ASSERT_NE(marked, std::string::npos) << run.output;
    EXPECT_EQ(run.output.rfind("\x1b[?1049l", marked), std::string::npos) << "full-screen mode was ended";
    EXPECT_TRUE(terminalPutBack(run)) << "put back as the program ends";
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

// The lock files left in the folder.
int lockFilesIn(const test::TempFolder& dir) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with("LCK..")) ++n;
    return n;
}

TEST(Terminal, AProgramWhoseTerminalGoesAwayRemovesItsLockFiles) {
    // The program ends itself with SIGHUP when it finds its terminal gone; that goes
    // through the lock files' handler, not straight to the default action, which
    // would leave a lock naming a dead process behind. The terminal is no controlling
    // terminal here, so that the kernel's own SIGHUP does not come first.
    const test::TempFolder locks("zadovazi-locks-");
    const PtyRun run = runOnPty(
        80, 25, "xterm-256color",
        [&](const std::function<void()>& ready) {
            // Giving the terminal up hangs up its session once; the handler that was
            // there (the lock files' own, when an earlier test installed it) comes back.
            const auto before = std::signal(SIGHUP, SIG_IGN);
            ::ioctl(STDIN_FILENO, TIOCNOTTY);
            std::signal(SIGHUP, before);
            TextScreen screen;
            Terminal t(screen);
            UucpLock lock;
            lock.acquire(locks.path().string(), ::ttyname(STDIN_FILENO));
            if (lock.files().empty()) ::_exit(90);
            t.present();
            ready();
            waitForever(t);
        },
        closeTheWindow);
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), SIGHUP);
    EXPECT_EQ(lockFilesIn(locks), 0);
}

TEST(Terminal, LeavingKeepsTheLockFilesHandlerThatCameAfterIt) {
    // The terminal's handlers go in first and the lock files' after them: leaving
    // full-screen mode must not put back what was there before the terminal's over
    // the lock files' handler.
    if (test::UnderThreadSanitizer) GTEST_SKIP() << test::SignalLostUnderThreadSanitizer;
    const test::TempFolder locks("zadovazi-locks-");
    const PtyRun run = runOnPty(
        80, 25, "xterm-256color",
        [&](const std::function<void()>& ready) {
            TextScreen screen;
            Terminal t(screen);
            UucpLock lock;
            lock.acquire(locks.path().string(), ::ttyname(STDIN_FILENO));
            if (lock.files().empty()) ::_exit(90);
            t.present();
            t.leave();
            ready();
            for (;;) ::pause();
        },
        [](pid_t pid, int&) { ::kill(pid, SIGTERM); });
    EXPECT_TRUE(terminalPutBack(run));
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), SIGTERM);
    EXPECT_EQ(lockFilesIn(locks), 0);
}

TEST(Terminal, ProgramBytesAreDrawnAsGlyphsNeverAsControls) {
    const PtyRun run = runOnPty(80, 25, "xterm-256color", [](std::function<void()> ready) {
        TextScreen screen;
        Terminal t(screen);
        screen.print(std::string("\x1b\x07\x0e\x01", 4));
        screen.locate(25, 79);
        screen.print("\xbc");
        t.present();
        ready();
    });
    EXPECT_NE(run.output.find("←•♫☺"), std::string::npos);
    EXPECT_NE(run.output.find("╝"), std::string::npos) << "the bottom row";
    EXPECT_EQ(run.output.find('\x07'), std::string::npos) << "a raw bell";
    EXPECT_EQ(run.output.find('\x0e'), std::string::npos) << "a raw shift-out";
}

// What the program wrote to its terminal between two marks the test wrote itself.
std::string between(const std::string& output, const std::string& from, const std::string& to) {
    const auto a = output.find(from), b = output.find(to);
    if (a == std::string::npos || b == std::string::npos || b < a) return "(marks missing)";
    return output.substr(a + from.size(), b - a - from.size());
}

TEST(Terminal, OnlyChangedCellsAreSentAndAScreenAtRestWritesNothing) {
    const PtyRun run = runOnPty(80, 25, "xterm-256color", [](std::function<void()> ready) {
        auto mark = [](const char* m) { (void)!::write(STDOUT_FILENO, m, std::strlen(m)); };
        TextScreen screen;
        Terminal t(screen);
        screen.color(10, 0);
        for (int r = 1; r <= 24; ++r) screen.printLine(std::string(79, 'M'));
        t.present();
        mark("<REST>");
        for (int i = 0; i < 20; ++i) t.poll();  // key waits: 200 ms of nothing to say
        t.present();
        mark("</REST><ONE>");
        screen.locate(12, 40);
        screen.print("\xDB");  // one cell changes
        screen.locate(12, 40);
        t.present();
        mark("</ONE>");
        ready();
    });
    EXPECT_EQ(between(run.output, "<REST>", "</REST>"), "");
    const std::string one = between(run.output, "<ONE>", "</ONE>");
    EXPECT_NE(one.find("\u2588"), std::string::npos) << one;
    EXPECT_EQ(one.find("MM"), std::string::npos) << "unchanged cells sent again: " << one;
    EXPECT_LT(one.size(), 64u) << one;
}

TEST(Terminal, AWindowTooSmallSaysWhatItNeeds) {
    const PtyRun run = runOnPty(70, 20, "xterm-256color", [](std::function<void()> ready) {
        TextScreen screen;
        Terminal t(screen);
        screen.print("MAIN MENU");
        t.present();
        ready();
    });
    EXPECT_NE(run.output.find("at least 80x25"), std::string::npos);
    EXPECT_NE(run.output.find("70x20"), std::string::npos);
    EXPECT_EQ(run.output.find("MAIN MENU"), std::string::npos) << "drawn cut off";
}

TEST(Terminal, GrowingTheWindowRedrawsTheWholeScreen) {
    if (test::UnderThreadSanitizer) GTEST_SKIP() << test::SignalLostUnderThreadSanitizer;  // the resize's SIGWINCH
    const PtyRun run = runOnPty(
        70, 20, "xterm-256color",
        [](std::function<void()> ready) {
            TextScreen screen;
            Terminal t(screen);
            screen.print("MAIN MENU");
            screen.locate(25, 1);
            screen.print("BOTTOM ROW");
            t.present();
            ready();
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
            while (std::chrono::steady_clock::now() < until) t.poll();
        },
        [](pid_t, int& master) {
            const winsize grown{25, 80, 0, 0};
            ::ioctl(master, TIOCSWINSZ, &grown);  // the terminal tells the program
        });
    const auto notice = run.output.find("at least 80x25");
    ASSERT_NE(notice, std::string::npos);
    EXPECT_NE(run.output.find("MAIN MENU", notice), std::string::npos);
    EXPECT_NE(run.output.find("BOTTOM ROW", notice), std::string::npos);
}

// A long wait ends for a wake source's input, for a key, or at its limit; a resize
// meanwhile redraws without ending it.
TEST(Terminal, ALongWaitEndsForAWakeSourceOrAKeyAndRedrawsOnAResize) {
    const PtyRun run = runOnPty(
        70, 20, "xterm-256color",
        [](std::function<void()> ready) {
            auto mark = [](const char* m) { (void)!::write(STDOUT_FILENO, m, std::strlen(m)); };
            TextScreen screen;
            Terminal t(screen);
            screen.print("MAIN MENU");
            const int wake = ::eventfd(0, EFD_NONBLOCK);
            t.addWakeSource(wake);
            std::thread writer([wake] {
                ::usleep(50'000);
                const std::uint64_t one = 1;
                (void)!::write(wake, &one, sizeof one);
            });
            mark(t.waitKey(30).empty() ? "<WOKEN>" : "<KEY>");
            writer.join();
            t.removeWakeSource(wake);
            ::close(wake);
            mark(t.waitKey(0.05).empty() ? "<TIMED OUT>" : "<KEY>");
            ready();
            const std::string k = t.waitKey(30);  // the window grows, then a key comes
            mark(("<GOT " + k + ">").c_str());
        },
        [](pid_t, int& master) {
            const winsize grown{25, 80, 0, 0};
            ::ioctl(master, TIOCSWINSZ, &grown);
            ::usleep(100'000);
            (void)!::write(master, "k", 1);
        });
    EXPECT_NE(run.output.find("<WOKEN><TIMED OUT>"), std::string::npos) << run.output;
    const auto got = run.output.find("<GOT k>");
    ASSERT_NE(got, std::string::npos) << run.output;
    EXPECT_LT(run.output.find("MAIN MENU"), got) << "redrawn on the resize, before the key";
}

TEST(Terminal, RefusesTerminalsItCannotDrive) {
    for (const char* term : {"no-such-terminal", "dumb"}) {
        const PtyRun run = runOnPty(80, 25, term, [](std::function<void()> ready) {
            TextScreen screen;
            try {
                Terminal t(screen);
            } catch (const std::runtime_error& e) {
                ready();
                const std::string text = e.what();
                ::_exit(text.find("TERM=") != std::string::npos ? 42 : 1);
            }
            ::_exit(2);
        });
        ASSERT_TRUE(WIFEXITED(run.status)) << term;
        EXPECT_EQ(WEXITSTATUS(run.status), 42) << term;
        EXPECT_TRUE(run.after.c_lflag & ECHO) << term;
    }
}

TEST(Terminal, RefusesToRunWithoutATerminal) {
    // Standard input and output on /dev/null for a moment, as under a pipe or cron.
    const int savedIn = ::dup(0), savedOut = ::dup(1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    std::string message;
    try {
        TextScreen screen;
        Terminal t(screen);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    ::dup2(savedIn, 0);
    ::dup2(savedOut, 1);
    ::close(savedIn);
    ::close(savedOut);
    ::close(null);
    EXPECT_NE(message.find("must be a terminal"), std::string::npos) << message;
}

}  // namespace
}  // namespace zv
