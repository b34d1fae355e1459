#include "activate/ring_monitor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "activate/caller_row.hpp"
#include "activate/screen_pager_console.hpp"
#include "base/ascii_case.hpp"
#include "modem/modem_session.hpp"
#include "notify/call_record.hpp"
#include "notify/call_watch.hpp"
#include "notify/caller_names.hpp"
#include "notify/finished_call.hpp"
#include "notify/modem_dialer.hpp"
#include "notify/ringing_call.hpp"
#include "platform/terminal/screen_widths.hpp"
#include "ui/port_check.hpp"

namespace zv {
namespace {

constexpr std::string_view RingHelp = "Press the 'R' key to simulate a telephone ring for testing";
constexpr std::string_view EscHelp = "Press and hold the [ESC] key to abort and return to the menu...";
// A running on-call or on-ring program is looked at this often, to be reaped and told.
constexpr double OnCallLook = 1;

bool isEsc(const std::string& keyText) { return keyText.size() == 1 && keyText[0] == key::Esc; }

// Gives the dial command back its text however the pager call ends: the dialer
// replaces it with its result, and the error trap may unwind through it.
class KeptText {
public:
    explicit KeptText(std::string& text) : text_(text), kept_(text) {}
    ~KeptText() { text_ = kept_; }
    KeptText(const KeptText&) = delete;
    KeptText& operator=(const KeptText&) = delete;

private:
    std::string& text_;
    std::string kept_;
};

// The descriptors among the keyboard's wake sources for one wait.
class WakeSources {
public:
    WakeSources(Keyboard& keyboard, const std::vector<int>& fds) {
        for (int fd : fds) sources_.emplace_back(keyboard, fd);
    }

private:
    std::list<WakeSource> sources_;
};

// The pager call on the screen, noting a dial that no result code decided: the
// line that says so is drawn in the dialer's output, which the list screen clears.
class NotingPagerConsole final : public PagerConsole {
public:
    explicit NotingPagerConsole(Services& sys) : screen_(sys) {}
    void write(std::string_view bytes) override { screen_.write(bytes); }
    void burst(std::string_view bytes) override { screen_.burst(bytes); }
    void noDialtone() override { screen_.noDialtone(); }
    void noAnswer() override {
        screen_.noAnswer();
        noAnswer_ = true;
    }
    void redialBegins() override { screen_.redialBegins(); }
    void redialLine(long secondsLeft, int triesLeft) override { screen_.redialLine(secondsLeft, triesLeft); }
    void redialEnds() override { screen_.redialEnds(); }
    DialResult wait(double seconds, int modemFd) override { return screen_.wait(seconds, modemFd); }
    bool gaveNoAnswer() const { return noAnswer_; }

private:
    ScreenPagerConsole screen_;
    bool noAnswer_ = false;
};

// What row 4 says while no call rings: why the last call is not in the call log, or
// else that the last pager call had no answer from the modem; each stays until the
// next call changes it.
struct RowNotices {
    CallNotes& notes;
    std::string pager;
    std::string text() const { return notes.logStatus().empty() ? pager : notes.logStatus(); }
};

void listScreen(TextScreen& screen, const CallList& calls, const std::string& logStatus) {
    screen.color(colour::Normal);
    screen.clear();
    screen.locate(5, 1);
    screen.printLine("   CALLS RECEIVED:");
    for (int slot = 1; slot <= CallSlots; ++slot) {
        const std::string& record = calls.slots[static_cast<std::size_t>(slot)];
        if (isBlankSlot(record)) continue;
        screen.printNumber(callNumber(calls, slot));
        // Numbers of two digits or more already reach column 5.
        if (screen.col() < 5) screen.locate(screen.row(), 5);
        // The caller after the record may reach the last column, whose character
        // already ends the row.
        screen.print(record.substr(0, static_cast<std::size_t>(TextScreen::Cols + 1 - screen.col())));
        if (screen.col() != 1) screen.newLine();
    }
    // Row 4, under the status rows, tells of a call that could not be put into the
    // call log or paged (and, while a call rings, who rings).
    if (!logStatus.empty()) drawCallerRow(screen, "", logStatus);
}

void statusRows(TextScreen& screen, long ringTally) {
    screen.locate(1, 1);
    screen.color(colour::Highlight);
    screen.print("WAITING FOR INCOMING CALL...");
    screen.print("CURRENT RING COUNT:");
    screen.printNumber(ringTally);
    screen.newLine();
    screen.color(colour::Normal);
    screen.printLine(RingHelp);
    screen.printLine(EscHelp);
}

// How a waiting phase ended.
enum class Waited {
    Call,      // with a finished call
    PagerDue,  // the call that rang on after a recorded call made no call: that call's pager call is due
    Esc,
};

// The waiting phase, until a call is finished, ESC is pressed, or (pagerOwed) the
// line is quiet again for a pager call that waited. The status rows show as soon as
// the modem channel is open; the modem is made ready for calls meanwhile (unless
// nothing used it since the last phase), and rings (R among them) count from the
// start. A call that began as the last phase ended rings on here, with its count
// and its caller on row 4. Each pass draws the status rows (cells that did not
// change send nothing to the terminal), and row 4 when who rings changed, then
// waits for a key, the modem's input, a change of the ring indicator, or the moment
// the call watch next has something to do. ESC leaves at once, whenever it comes;
// every key but R and ESC is thrown away, and an R during a ring's settling time is
// that ring.
Waited waitForCall(Services& sys, CallWatch& watch, RingingCall& ringing, Notifier& notifier, RowNotices& row4,
                   long callNumber, bool modemUsedSince, bool pagerOwed, FinishedCall& call, bool& ringsOn) {
    const WaitingPhase phase(watch, modemUsedSince);
    statusRows(sys.screen, phase.begun().tally);
    if (!ringing.callerText().empty()) drawCallerRow(sys.screen, ringing.callerText(), row4.text());
    bool keyR = false;
    for (;;) {
        notifier.onCall.poll();  // on-call and on-ring programs that have ended
        notifier.onRing.poll();
        CallWatch::Pass pass = watch.pass(keyR);
        const bool callerChanged = ringing.passed(pass, callNumber);
        ringsOn = pass.current.ringing;
        if (pass.finished) {
            call = *pass.finished;
            return Waited::Call;
        }
        if (pagerOwed && !pass.current.ringing) return Waited::PagerDue;
        statusRows(sys.screen, pass.current.tally);
        const bool logChanged = row4.notes.retryLog();  // lines that wait for a log another program holds
        if (callerChanged || logChanged) drawCallerRow(sys.screen, ringing.callerText(), row4.text());
        double limit = std::min(watch.waitLimit(), row4.notes.secondsToLogRetry());
        if (notifier.onCall.running() || notifier.onRing.running()) limit = std::min(limit, OnCallLook);
        const WakeSources wake(sys.keyboard, watch.wakeFds());
        const std::string key = sys.keyboard.waitKey(limit);
        if (isEsc(key)) return Waited::Esc;
        keyR = upperCased(key) == "R";
    }
}

void recordCall(TextScreen& screen) {
    screen.locate(1, 1);
    screen.color(colour::Normal);
    for (int row = 1; row <= 3; ++row) screen.printLine(blanks(width::BlankLine));
}

// The call wait, so that the caller can finish the message. False when ESC was
// pressed. The count shows the whole seconds left after the present one: it goes
// down on each whole second from the stamp, on the second itself, so that a wait
// that ends exactly then shows the new number, and one that ends later shows the
// number of its moment; each value from the wait (or one less) down to 0 shows for
// about a second, however late the waits end.
bool countdown(Services& sys, long callWait) {
    TextScreen& screen = sys.screen;
    const std::int32_t start = clockStamp(sys.clock);
    for (;;) {
        const double left = callWait - secondsSince(start, dayClock(sys.clock));
        if (!(left > 0)) return true;
        screen.locate(1, 1);
        screen.color(colour::Highlight);
        screen.print("CALLING PAGER IN ");
        screen.printNumber(static_cast<long>(std::ceil(left)) - 1);
        screen.printLine(" SECONDS ");
        screen.color(colour::Normal);
        screen.printLine(EscHelp);
        const double limit = std::min(secondsToNextSecond(sys.clock), secondsLeft(sys.clock, start, callWait));
        if (isEsc(sys.keyboard.waitKey(limit))) return false;
    }
}

// The pager call. Gives the notice for row 4: empty, or that the modem gave no answer.
std::string pagerCall(Services& sys, DerivedSettings& derived, EventSink& events) {
    TextScreen& screen = sys.screen;
    const KeptText keep(derived.dialCommand);
    screen.color(colour::Normal);
    screen.clear();
    screen.color(colour::Highlight);
    screen.print("CALLING PAGER NUMBER...");
    screen.printLine(derived.dialCommand);
    screen.color(colour::Normal);
    screen.printLine(EscHelp);
    // The echo channel is the screen itself: the dialer's output follows from row 3.
    screen.locate(3, 1);
    // The result does not matter here: waiting for the next call resumes either way.
    NotingPagerConsole console(sys);
    events.pager(modemDialer(modemLineOf(sys), console, derived.comDevice, derived.initString, derived.dialCommand));
    return console.gaveNoAnswer() ? noAnswerText() : std::string();
}

}  // namespace

void ringMonitor(Services& sys, DerivedSettings& derived, CallList& calls, Notifier& notifier) {
    // The port check, once on entry.
    const std::uint16_t uartBase = checkedPortBase(sys, derived.comPort);
    if (uartBase == 0) return;
    CallNotes notes(notifier, sys.files, sys.clock, derived.logFileName, calls.waitingLines);
    // The DIALER list is read afresh on each visit, and again whenever it changes.
    CallerNames names(sys.files, derived.dialerFileName);
    CallScreening screening(sys.files, notifier.options, notifier.events);
    CallWatch watch(modemLineOf(sys), uartBase, derived.ringCount, derived.comDevice, derived.initString,
                    notifier.events, names, &screening);
    // Lives as long as the watch: a call that begins as one ends rings on.
    RingingCall ringing(notifier);
    RowNotices row4{notes, {}};
    bool modemUsed = true;
    bool pagerWaits = false;  // for the line to be quiet
    bool pageDue = false;     // a call the pager is called for was recorded since the last pager call
    for (;;) {
        listScreen(sys.screen, calls, row4.text());
        FinishedCall call;
        bool ringsOn = false;  // a call rings as the phase ends
        const Waited waited = waitForCall(sys, watch, ringing, notifier, row4, calls.callCount + 1, modemUsed,
                                          pagerWaits, call, ringsOn);
        if (waited == Waited::Esc) {
            watch.giveBackLine();
            return;
        }
        recordCall(sys.screen);
        if (waited == Waited::Call) {
            // Row 4: the caller who rang gives way to the log status, as the call left
            // it; the last pager call's notice is of the call before, and a call not
            // paged for says why.
            notes.note(calls, call);
            row4.pager = std::string(call.page.notice());
            pageDue = pageDue || call.page.paged();
        }
        drawCallerRow(sys.screen, "", row4.text());
        modemUsed = false;
        pagerWaits = false;
        if (!notifier.options.pager || !pageDue) continue;
        // The pager is called once the line is quiet: dialling while a call rings
        // would answer it. While a call that began as this one ended rings on, the
        // pager call waits for it, and one pager call tells of both.
        pagerWaits = ringsOn;
        if (pagerWaits) continue;
        pageDue = false;
        if (!countdown(sys, derived.callWait)) return;
        row4.pager = pagerCall(sys, derived, notifier.events);
        modemUsed = true;
    }
}

}  // namespace zv
