#include "platform/terminal/terminal.hpp"

// ncurses' function-like macros (clear, erase, move, ...) would clash with our names.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "base/cp437.hpp"
#include "platform/terminal/line_drawing.hpp"
#include "platform/terminal/terminal_signals.hpp"

namespace zv {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How long a poll waits for a key: a loop that polls for keys must not spin.
constexpr std::chrono::milliseconds PollWait{10};

// A terminfo string without its padding marks ("$<5>"), for writing it directly.
std::string capability(const char* name) {
    const char* s = ::tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    std::string out;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close) {
                p = close;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// The bytes that end full-screen mode as endwin would: normal attributes and
// colours, a visible cursor, the normal screen back (or the cursor to the bottom
// line where a terminal has only one screen).
void prepareResetBytes() {
    std::string reset = capability("sgr0") + capability("op") + capability("cnorm");
    const std::string normalScreen = capability("rmcup");
    if (!normalScreen.empty()) {
        reset += normalScreen;
    } else {
        const std::string cup = capability("cup");
        const char* bottom = cup.empty() ? nullptr : ::tiparm(cup.c_str(), LINES - 1, 0);
        if (bottom) reset += bottom;
        reset += "\r\n";
    }
    setFullScreenEndBytes(reset);
}

// The glyphs are sent in the user's character set. Where it is UTF-8 every glyph
// has its own character; anything else (the "C" locale, ISO-8859) is treated as
// an 8-bit terminal, on which bytes 0x80-0x9F are control codes: the screen is
// drawn there in ASCII with the terminal's line-drawing set.
bool useLocaleCharset() {
    std::setlocale(LC_CTYPE, "");
    return localeIsUtf8();
}

// Keys arrive as the bytes typed: no line editing, no echo, no signals from
// Ctrl-C or Ctrl-Z, no flow control from Ctrl-S and Ctrl-Q, CR and LF as sent.
// Every read follows a wait that saw input, so it takes what is there at once.
void rawKeys() {
    termios t{};
    if (::tcgetattr(STDIN_FILENO, &t) != 0) return;
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT | PARMRK | INPCK);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    t.c_cc[VMIN] = 1;  // with a wait before every read, a read never blocks
    t.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

// DOS colour numbers 0..7 (black, blue, green, cyan, red, magenta, brown, grey)
// in the terminal's order.
constexpr short terminalColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int NeededRows = TextScreen::Rows, NeededCols = TextScreen::Cols;
// Rows of cells are compared as bytes.
static_assert(std::has_unique_object_representations_v<Cell>);

}  // namespace

Terminal::Terminal(TextScreen& screen) : screen_(screen), beepsRung_(screen.beeps()) {
    utf8_ = useLocaleCharset();
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        throw std::runtime_error(
            "ZADOVAZI is a full-screen program: its standard input and output must be a terminal.");
    if (fullScreenMarked()) throw std::logic_error("the terminal is already in full-screen mode");
    pairs_.fill(0);

    // The shell's modes, kept for putting them back on every way out.
    keepShellModes();
    // Our handlers go in first, so ncurses leaves those signals to us.
    catchTerminalSignals();
    std::fflush(stdout);
    ncurses_ = ::newterm(nullptr, stdout, stdin);
    if (!ncurses_ || capability("cup").empty()) {
        // Unknown to terminfo, or a terminal that cannot place the cursor (TERM=dumb).
        if (ncurses_) ::delscreen(ncurses_);
        ncurses_ = nullptr;
        restoreShellModes(TCSANOW);
        releaseTerminalSignals();
        const char* term = std::getenv("TERM");
        throw std::runtime_error(std::string("ZADOVAZI cannot drive this terminal (TERM=") +
                                 (term && *term ? term : "not set") + "): it needs a full-screen terminal.");
    }
    // Full-screen mode: raw keys, no echo, output as we give it.
    ::raw();
    ::noecho();
    ::nonl();
    ::typeahead(-1);  // draw everything even while keys are waiting
    ::intrflush(stdscr, FALSE);
    ::keypad(stdscr, FALSE);
    ::scrollok(stdscr, FALSE);
    ::leaveok(stdscr, FALSE);
    rawKeys();
    ::def_prog_mode();
    ::curs_set(1);
    // Colours: 16 foregrounds on 8 backgrounds, or 8 with bold for the bright ones.
    if (::has_colors() && ::start_color() == OK) colours_ = COLORS >= 16 ? 16 : (COLORS >= 8 ? 8 : 0);
    prepareResetBytes();
    markFullScreen(true);
    active_ = true;
    fitToWindow();
}

Terminal::~Terminal() { leave(); }

void Terminal::leave() {
    if (!active_) return;
    active_ = false;
    markFullScreen(false);
    ::endwin();
    restoreShellModes(TCSADRAIN);
    ::delscreen(ncurses_);
    ncurses_ = nullptr;
    releaseTerminalSignals();
}

// Takes the window's size; a window too small for the screen shows what it needs.
void Terminal::fitToWindow() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS))
        ::resize_term(ws.ws_row, ws.ws_col);
    ::werase(stdscr);
    ::clearok(curscr, TRUE);  // the next refresh repaints every cell
    shownValid_ = false;
    presented_ = ~0UL;
    cursorRow_ = cursorCol_ = 0;
    tooSmall_ = LINES < NeededRows || COLS < NeededCols;
    if (tooSmall_) showSizeNotice();
}

void Terminal::showSizeNotice() {
    const std::string notice = "ZADOVAZI needs a terminal of at least " + std::to_string(NeededCols) + "x" +
                               std::to_string(NeededRows) + "; this one is " + std::to_string(COLS) + "x" +
                               std::to_string(LINES) + ". Make the window larger to go on.";
    // Word-wrapped to the window's width.
    int row = 0;
    std::size_t at = 0;
    while (at < notice.size() && row < LINES) {
        std::size_t take = std::min(notice.size() - at, static_cast<std::size_t>(COLS));
        if (at + take < notice.size()) {
            const std::size_t blank = notice.rfind(' ', at + take);
            if (blank != std::string::npos && blank > at) take = blank - at;
        }
        ::mvwaddnstr(stdscr, row++, 0, notice.c_str() + at, static_cast<int>(take));
        at += take;
        while (at < notice.size() && notice[at] == ' ') ++at;
    }
    ::wrefresh(stdscr);
}

short Terminal::colourPair(short fg, short bg) {
    short& pair = pairs_[static_cast<std::size_t>(fg * 8 + bg)];
    if (pair == 0) {
        if (nextPair_ < COLOR_PAIRS && ::init_pair(nextPair_, fg, bg) == OK)
            pair = nextPair_++;
        else
            pair = -1;
    }
    return pair;
}

void Terminal::drawCell(int row, int col, const Cell& cell) {
    const int fg = cell.fg & 15, bg = cell.bg & 7;
    attr_t attrs = (cell.fg & 16) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (colours_ == 16) {
        pair = colourPair(static_cast<short>(terminalColour[fg & 7] + (fg & 8)), terminalColour[bg]);
    }
    if (colours_ == 8 || (colours_ == 16 && pair < 0)) {
        pair = colourPair(terminalColour[fg & 7], terminalColour[bg]);
        if (fg & 8) attrs |= A_BOLD;
    }
    if (colours_ == 0) {
        if (bg != 0) attrs |= A_REVERSE;
        if (fg & 8) attrs |= A_BOLD;
    }
    if (pair < 0) pair = 0;
    if (!utf8_) {
        // Only 7-bit bytes go out: line drawing through the terminal's alternate
        // character set (ncurses falls back to + - | where there is none), the rest
        // as the nearest ASCII character.
        const chtype drawing = lineDrawing(cell.ch);
        const chtype c = drawing ? drawing : static_cast<chtype>(static_cast<unsigned char>(cp437ToAscii(cell.ch)));
        ::mvwaddch(stdscr, row, col, c | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
        return;
    }
    // Every byte is drawn as its glyph; none reaches the terminal as a control.
    const wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
    cchar_t cc{};
    ::setcchar(&cc, glyph, attrs, pair, nullptr);
    // At the bottom right corner the cursor cannot advance; the cell is drawn all the same.
    ::mvwadd_wch(stdscr, row, col, &cc);
}

void Terminal::ringBeeps() {
    const unsigned due = screen_.beeps() - beepsRung_;
    beepsRung_ = screen_.beeps();
    // A burst of beeps sounds as one; a few are enough to be heard.
    for (unsigned i = 0; i < std::min(due, 3u); ++i) ::beep();
}

void Terminal::present() {
    if (!active_) return;
    if (windowResized()) {
        takeResizeNotice();
        fitToWindow();
    }
    // A screen at rest costs one comparison.
    if (screen_.revision() == presented_) return;
    presented_ = screen_.revision();
    if (!tooSmall_) {
        bool drew = false;
        for (int r = 0; r < NeededRows; ++r) {
            // Most rows of a screen at rest are as shown; one comparison clears a whole row.
            auto& shownRow = shown_[static_cast<std::size_t>(r)];
            if (shownValid_ && std::memcmp(shownRow.data(), &screen_.cell(r + 1, 1), sizeof shownRow) == 0) continue;
            for (int c = 0; c < NeededCols; ++c) {
                const Cell& cell = screen_.cell(r + 1, c + 1);
                Cell& shown = shownRow[static_cast<std::size_t>(c)];
                if (shownValid_ && shown == cell) continue;
                drawCell(r, c, cell);
                shown = cell;
                drew = true;
            }
        }
        shownValid_ = true;
        const bool cursorChanged = screen_.cursorShown() != cursorShown_;
        if (cursorChanged) {
            cursorShown_ = screen_.cursorShown();
            ::curs_set(cursorShown_ ? 1 : 0);
        }
        // A hidden cursor is not moved about on its own.
        const bool moved = screen_.row() != cursorRow_ || screen_.col() != cursorCol_;
        if (drew || cursorChanged || (moved && cursorShown_)) {
            cursorRow_ = screen_.row();
            cursorCol_ = screen_.col();
            ::wmove(stdscr, cursorRow_ - 1, cursorCol_ - 1);
            ::wrefresh(stdscr);
        }
    }
    ringBeeps();
}

std::string Terminal::poll() {
    if (!active_) {  // after leave(): no keys, but a polling loop must still not spin
        const timespec wait{0, std::chrono::nanoseconds(PollWait).count()};
        ::nanosleep(&wait, nullptr);
        return {};
    }
    return waitKey(std::chrono::duration<double>(PollWait).count());
}

std::string Terminal::waitKey(double seconds) {
    if (!active_) return poll();
    present();
    auto now = SteadyClock::now();
    std::string k = nextKey(now);
    if (!k.empty()) return k;
    if (!(seconds > 0)) return {};  // also a NaN
    const auto end = now + std::chrono::duration_cast<SteadyClock::duration>(
                               std::chrono::duration<double>(std::min(seconds, WaitForever)));
    for (;;) {
        auto until = end;
        if (const auto d = decoder_.deadline(); d && *d < until) until = *d;
        const bool woken = waitForInput(until);
        if (windowResized()) present();
        now = SteadyClock::now();
        k = nextKey(now);
        if (!k.empty()) return k;
        if (woken || now >= end) return {};
    }
}

// The next decoded key; while the window is too small every key is dropped.
std::string Terminal::nextKey(KeyDecoder::Time now) {
    std::string k = decoder_.next(now);
    while (tooSmall_ && !k.empty()) k = decoder_.next(now);
    return k;
}

void Terminal::addWakeSource(int fd) { wakeSources_.add(fd); }

void Terminal::removeWakeSource(int fd) { wakeSources_.remove(fd); }

bool Terminal::waitForInput(KeyDecoder::Time until) {
    const auto left = std::max(until - SteadyClock::now(), SteadyClock::duration::zero());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    // A signal (a resize) ends the wait as well; the resize descriptor tells of one
    // that came before the wait began.
    std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}, {resizeWakeDescriptor(), POLLIN, 0}};
    const bool woken = wakeSources_.wait(fds, ts);
    const pollfd& p = fds[0];
    if (p.revents & POLLIN) {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) {
            decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), SteadyClock::now());
            return woken;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return woken;
    }
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL) || (p.revents & POLLIN)) hungUp();
    return woken;
}

// The terminal is gone (its window closed, the connection dropped): nobody can
// use the program any more, so it ends as a hung-up program does, instead of
// spinning on a dead input.
void Terminal::hungUp() {
    leave();
    // The signal goes through the handlers in place, so that the lock files' handler
    // removes them; one the parent set to be ignored gets its default action.
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    if (now.sa_handler == SIG_IGN) std::signal(SIGHUP, SIG_DFL);
    std::raise(SIGHUP);
    std::_Exit(128 + SIGHUP);
}

}  // namespace zv
