/*
 * Runs a program as a child process on a pseudo-terminal and keeps a libvterm screen in step with
 * what it writes. Output passes through readOnce, which records the raw bytes and feeds them to
 * the emulator. Keys and the emulator's answers to queries go the other way, queued in toProgram_
 * and written by flushToProgram. The waits all rest on waitUntil, which alternates between
 * reading, testing its condition and checking whether the child has ended. Screen readers such as
 * cell and find only look at what has been taken in so far, so a test must wait before it reads.
 */
#include "harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/cp437.hpp"

extern char** environ;

namespace zv::e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::child::msLeft;
using test::child::pointers;
using test::child::resetSignals;
using test::child::statusOf;

namespace {

// Gives one element per character, with the lead byte telling how many bytes follow. For C3 A9 the
// lead leaves 3, and 3 << 6 | 0x29 is E9, the letter é. The input is expected to be well-formed
// UTF-8.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out += c;
    }
    return out;
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

int dosColour(int ansi) {
    // DOS orders the colours blue-green-red in bits 0-2, ANSI red-green-blue.
    static constexpr int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Indexes above 15 from the 256-colour palette have no DOS number, and the table must not be
    // read with them.
    if (ansi < 0 || ansi > 15) return -1;
    // Bit 3, brightness, means the same in both orders and is carried over. ANSI 11 has low bits
    // 3, which map to 6, and 6 | 8 gives 14.
    return order[ansi & 7] | (ansi & 8);
}

int ansiColour(int dos) { return dosColour(dos); }  // the swap is its own inverse

// ------------------------------------------------------------------ libvterm glue

struct VTermCallbacks {
    // libvterm calls this both for encoded keys and for replies to queries. It only queues the
    // bytes, so callers must follow up with flushToProgram.
    static void output(const char* s, std::size_t len, void* user) {
        auto* self = static_cast<E2E*>(user);
        self->toProgram_.append(s, len);
    }
    static int settermprop(VTermProp prop, VTermValue* val, void* user) {
        auto* self = static_cast<E2E*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = val->boolean;
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = val->boolean;
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<E2E*>(user)->bells_;
        return 1;
    }
};

namespace {
// The entries are positional and must follow libvterm's struct order. libvterm keeps the pointer,
// so the table has to outlive every emulator and is therefore static.
const VTermScreenCallbacks screenCallbacks = {
    nullptr,                       // damage
    nullptr,                       // moverect
    nullptr,                       // movecursor
    &VTermCallbacks::settermprop,  // settermprop
    &VTermCallbacks::bell,         // bell
    nullptr,                       // resize
    nullptr,                       // sb_pushline
    nullptr,                       // sb_popline
};
}  // namespace

// ------------------------------------------------------------------ E2E

E2E::E2E(std::vector<std::string> args, Env env)
    : E2E([&] {
          // Packs the arguments into a Launch so that the other constructor does all the setup.
          Launch l;
          l.args = std::move(args);
          l.env = std::move(env);
          return l;
      }()) {}

E2E::E2E(const Launch& launch) : launch_(launch), rows_(launch.rows), cols_(launch.cols) {
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &VTermCallbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &screenCallbacks, this);
    // Gives full-screen mode a buffer of its own, so the normal screen reappears when the program
    // leaves it.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    // The files must be in place before start(), because the program may read them at once.
    for (const auto& [name, bytes] : launch_.files) folder_.write(name, bytes);
    if (launch_.start) start();
}

E2E::~E2E() {
    // A set status_ means the child has been reaped and its number may belong to another process,
    // so no signal is sent then.
    if (pid_ > 0 && !status_) {
        // End the program as a user closing the window would, then for sure.
        ::kill(pid_, SIGTERM);
        // waitExit keeps reading the terminal, so a program blocked on writing its last output can
        // still finish. After a second SIGKILL follows, and the blocking waitpid leaves no zombie.
        if (!waitExit(Millis{1000})) {
            ::kill(pid_, SIGKILL);
            int ws = 0;
            ::waitpid(pid_, &ws, 0);
        }
    }
    if (master_ >= 0) ::close(master_);
    vterm_free(vt_);
}

void E2E::start() {
    if (pid_ > 0) throw std::logic_error("the program was started already");

    // Everything the child needs is built before the fork.
    Env env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        // Splits at the first equals sign, so a value may contain more of them.
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // The LC_ variables would take precedence over LANG, and LINES and COLUMNS could override the
    // terminal's real size in ncurses.
    for (const char* drop : {"LC_ALL", "LC_CTYPE", "LINES", "COLUMNS", "TERMINFO", "NCURSES_NO_UTF8_ACS"})
        env.erase(drop);
    env["TERM"] = "xterm-256color";
    env["LANG"] = "C.UTF-8";
    for (int n = 1; n <= 4; ++n)
        env["ZADOVAZI_COM" + std::to_string(n)] = "/nonexistent/zadovazi-e2e/com" + std::to_string(n);
    env["ZADOVAZI_LOCK_DIR"] = "/nonexistent/zadovazi-e2e/lock";
    // Applied last so that a test's own values win over the inherited ones and the defaults above.
    for (const auto& [k, v] : launch_.env) env[k] = v;
    std::vector<std::string> envTexts, argTexts{launch_.program};
    for (const auto& [k, v] : env) envTexts.push_back(k + "=" + v);
    argTexts.insert(argTexts.end(), launch_.args.begin(), launch_.args.end());
    // The arrays point into the strings of envTexts and argTexts, which must stay unchanged until
    // execve. The program is the first argument and also the path run.
    std::vector<char*> envp = pointers(envTexts), argv = pointers(argTexts);
    std::string dir = folder_.path().string();

    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    // The size is handed over with the fork, so the program finds the right rows and columns from
    // its first moment.
    pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (pid_ == 0) {
        // The child only makes simple calls up to execve. If that fails it leaves through _exit,
        // which skips the exit handlers and buffered output copied from the test process. Codes
        // 126 and 127 then show up in waitExit.
        resetSignals();
        if (::chdir(dir.c_str()) != 0) _exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        const char msg[] = "e2e: cannot run the program\r\n";
        (void)!::write(2, msg, sizeof msg - 1);
        _exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

// True only when bytes were taken in, which lets pump() loop until nothing is left. False covers a
// timeout, a closed terminal and an interrupted call alike.
bool E2E::readOnce(int timeoutMs) {
    if (master_ < 0) return false;
    flushToProgram();
    if (hangup_) return false;
    // POLLOUT is asked for only while something is queued. An idle terminal is nearly always
    // writable, so poll would otherwise return at once and the wait would spin.
    pollfd p{master_, static_cast<short>(POLLIN | (toProgram_.empty() ? 0 : POLLOUT)), 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    if (p.revents & POLLOUT) flushToProgram();
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) return false;
    char buf[65536];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
        raw_.append(buf, static_cast<std::size_t>(n));
        vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
        vterm_screen_flush_damage(screen_);
        flushToProgram();  // answers to the program's queries
        return true;
    }
    // Neither error means the end, so the next round tries again.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    hangup_ = true;  // EIO: every copy of the program's side is closed
    return false;
}

void E2E::pump() {
    while (readOnce(0)) {
    }
}

void E2E::flushToProgram() {
    while (!toProgram_.empty() && master_ >= 0 && !hangup_) {
        ssize_t n = ::write(master_, toProgram_.data(), toProgram_.size());
        if (n > 0) {
            // A write may take only part of the queue: if 4 of 10 bytes are accepted, the other 6
            // stay in front for the next pass.
            toProgram_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;  // retried while waiting
        toProgram_.clear();                    // the program has gone
        return;
    }
}

void E2E::reap() {
    // The status can be collected just once, so it is kept in status_ and waitpid is not called
    // again after that.
    if (pid_ <= 0 || status_) return;
    int ws = 0;
    if (::waitpid(pid_, &ws, WNOHANG) == pid_) status_ = statusOf(ws);
}

bool E2E::running() {
    reap();
    return pid_ > 0 && !status_;
}

::testing::AssertionResult E2E::waitUntil(const std::function<bool()>& done, std::string_view what, Millis timeout) {
    const auto startTime = Clock::now();
    const auto deadline = startTime + timeout;
    // Reading comes before the first test of the condition, so output that has already arrived
    // counts even with a timeout of zero.
    pump();
    for (;;) {
        if (done()) {
            pump();  // take in the rest of what has already arrived
            return ::testing::AssertionSuccess();
        }
        reap();
        // The last output may still sit in the terminal when the child is reaped, so it is read
        // and the condition tested once more before failing.
        if (status_) {
            pump();
            if (done()) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure()
                   << what << " never came: the program ended with status " << *status_ << "\n"
                   << describe();
        }
        // Checked after the condition, so a result that arrives right at the deadline still
        // passes.
        if (Clock::now() >= deadline) {
            auto ms = std::chrono::duration_cast<Millis>(Clock::now() - startTime).count();
            return ::testing::AssertionFailure() << what << " did not come within " << ms << " ms\n" << describe();
        }
        // readOnce returns immediately once the terminal has closed, so calling it here would make
        // a busy loop. Short sleeps of at most 5 ms leave time for reap() to see the exit.
        if (hangup_) {
            // Nothing more can arrive; give the program a moment to finish ending.
            pollfd none{};
            ::poll(&none, 0, std::min(msLeft(deadline), 5));
        } else {
            readOnce(msLeft(deadline));
        }
    }
}

::testing::AssertionResult E2E::waitForText(int r, int c, std::string_view t, Millis timeout) {
    std::string want(t);
    // text() counts cells, not bytes: "╔»" is five bytes but two cells.
    std::u32string chars = decodeUtf8(t);
    std::ostringstream what;
    what << "\"" << want << "\" at row " << r << ", column " << c;
    auto result = waitUntil([&] { return text(r, c, static_cast<int>(chars.size())) == want; }, what.str(), timeout);
    if (!result)
        result << "row " << r << " from column " << c << " shows \"" << text(r, c, static_cast<int>(chars.size()))
               << "\"\n";
    return result;
}

::testing::AssertionResult E2E::waitForText(std::string_view t, Millis timeout) {
    return waitUntil([&] { return find(t).has_value(); }, "\"" + std::string(t) + "\" on the screen", timeout);
}

::testing::AssertionResult E2E::waitForTextGone(std::string_view t, Millis timeout) {
    return waitUntil([&] { return !find(t).has_value(); }, "\"" + std::string(t) + "\" gone from the screen", timeout);
}

std::optional<int> E2E::waitExit(Millis timeout) {
    // nullopt also stands for a program that was never started.
    if (pid_ <= 0) return std::nullopt;
    if (!waitUntil([&] { return !running(); }, "the program's exit", timeout)) return std::nullopt;
    pump();  // everything it wrote on its way out
    return status_;
}

void E2E::signal(int sig) {
    // running() reaps first, so a child that has already ended is not signalled.
    if (running()) ::kill(pid_, sig);
}

void E2E::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    // The emulator takes the new size before the ioctl raises SIGWINCH, so the redraw lands on a
    // screen of the right size. Before start() only the stored size matters, and forkpty uses it.
    vterm_set_size(vt_, rows, cols);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (master_ >= 0) ::ioctl(master_, TIOCSWINSZ, &ws);
}

// ---- keys

void E2E::key(VTermKey k, VTermModifier mod) {
    pump();  // so that the encoder knows the program's latest keypad mode
    vterm_keyboard_key(vt_, k, mod);
    flushToProgram();
}

void E2E::functionKey(int n, VTermModifier mod) { key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), mod); }

void E2E::ctrl(char letter) {
    pump();
    vterm_keyboard_unichar(vt_, static_cast<uint32_t>(letter), VTERM_MOD_CTRL);
    flushToProgram();
}

void E2E::type(std::string_view s) {
    pump();
    for (char32_t c : decodeUtf8(s)) {
        // Line ends go out as the Enter key, so "x\n" is x followed by Enter.
        if (c == U'\r' || c == U'\n')
            vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE);
        else
            vterm_keyboard_unichar(vt_, c, VTERM_MOD_NONE);
    }
    flushToProgram();
}

void E2E::sendRaw(std::string_view bytes) {
    // Added behind bytes still waiting, which keeps raw input and keys in the order the test sent
    // them.
    toProgram_.append(bytes);
    flushToProgram();
}

// ---- screen

ScreenCell E2E::cell(int r, int c) {
    ScreenCell out;
    // A place off the screen reads as a blank cell in default colours.
    if (r < 1 || r > rows_ || c < 1 || c > cols_) return out;
    VTermScreenCell vc{};
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &vc);
    out.code = vc.chars[0] == 0 ? U' ' : vc.chars[0];
    out.glyph.clear();
    // Combining marks share the cell of their base character: glyph joins them all, while code
    // holds the first alone.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i]; ++i) out.glyph += utf8Encode(vc.chars[i]);
    if (out.glyph.empty()) out.glyph = " ";
    auto colour = [](const VTermColor& col, int deflt, bool isDefault) {
        if (isDefault) return deflt;
        // Direct RGB colours have no palette index and give -1.
        return VTERM_COLOR_IS_INDEXED(&col) ? dosColour(col.indexed.idx) : -1;
    };
    int fg = colour(vc.fg, 7, VTERM_COLOR_IS_DEFAULT_FG(&vc.fg));
    int bg = colour(vc.bg, 0, VTERM_COLOR_IS_DEFAULT_BG(&vc.bg));
    out.reverse = vc.attrs.reverse;
    // Colours are reported as seen, so green on black in reverse video gives fg 0 and bg 2.
    out.fg = out.reverse ? bg : fg;
    out.bg = out.reverse ? fg : bg;
    out.blink = vc.attrs.blink;
    out.bold = vc.attrs.bold;
    out.underline = vc.attrs.underline != 0;
    return out;
}

std::string E2E::text(int r, int c, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        // Stops at the right edge: ten cells from column 78 of 80 give three.
        if (c + i > cols_) break;
        s += utf8Encode(cell(r, c + i).code);
    }
    return s;
}

std::string E2E::row(int r) { return text(r, 1, cols_); }

std::optional<Position> E2E::find(std::string_view t) {
    std::u32string want = decodeUtf8(t);
    if (want.empty()) return Position{1, 1};
    for (int r = 1; r <= rows_; ++r) {
        std::u32string line;
        // One element per cell makes the index of a match its column less one. Rows are searched
        // separately, so text that wraps is not found.
        for (int c = 1; c <= cols_; ++c) line += cell(r, c).code;
        auto at = line.find(want);
        if (at != std::u32string::npos) return Position{r, static_cast<int>(at) + 1};
    }
    return std::nullopt;
}

std::string E2E::screenText() {
    std::string s;
    for (int r = 1; r <= rows_; ++r) s += trimRight(row(r)) + "\n";
    return s;
}

Position E2E::cursor() {
    // libvterm counts from 0, the harness from 1.
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return Position{p.row + 1, p.col + 1};
}

std::string E2E::describe() const {
    auto* self = const_cast<E2E*>(this);  // reading cells does not change the screen
    std::ostringstream s;
    s << "---- screen (" << rows_ << "x" << cols_ << (altScreen_ ? ", full-screen" : "") << ")\n";
    for (int r = 1; r <= rows_; ++r) s << (r < 10 ? " " : "") << r << "|" << trimRight(self->row(r)) << "\n";
    s << "----";
    return s.str();
}

std::string E2E::normalScreenOutput() const {
    std::size_t best = std::string::npos;
    std::size_t len = 0;
    // Programs leave the alternate screen by one of three sequences, and the latest in the output
    // wins. With ?1049l at byte 500 and ?47l at 800, the result starts at 806.
    for (std::string_view leave : {"\x1b[?1049l", "\x1b[?1047l", "\x1b[?47l"}) {
        auto at = raw_.rfind(leave);
        if (at != std::string::npos && (best == std::string::npos || at > best)) {
            best = at;
            len = leave.size();
        }
    }
    return best == std::string::npos ? std::string() : raw_.substr(best + len);
}

std::string E2E::normalScreenText() const {
    const std::string raw = normalScreenOutput();
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\x1b' && i + 1 < raw.size()) {
            const char kind = raw[++i];
            if (kind == '[') {  // CSI: parameters, then one final byte
                while (i + 1 < raw.size() && !(raw[i + 1] >= 0x40 && raw[i + 1] <= 0x7e)) ++i;
                // Moves onto the final byte, and the loop's own step then passes it.
                ++i;
            } else if (kind == ']') {  // OSC: up to BEL or ESC backslash
                while (i + 1 < raw.size() && raw[i + 1] != '\x07' && raw[i + 1] != '\x1b') ++i;
                ++i;
                // An ESC here begins the two-byte terminator, so the backslash is skipped as well.
                if (i < raw.size() && raw[i] == '\x1b') ++i;
            } else if (kind == '(' || kind == ')') {
                ++i;  // character set choice
            }
            continue;
        }
        if (c == '\r') continue;
        out += c;
    }
    return out;
}

}  // namespace zv::e2e
