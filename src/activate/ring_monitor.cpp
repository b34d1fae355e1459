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
#include "notify/call_cycle.hpp"
#include "notify/call_record.hpp"
#include "notify/call_watch.hpp"
#include "notify/caller_names.hpp"
#include "notify/finished_call.hpp"
#include "notify/modem_dialer.hpp"
#include "platform/terminal/screen_widths.hpp"
#include "ui/port_check.hpp"

namespace zv {
namespace {

constexpr std::string_view RingHelp = "Press the 'R' key to simulate a telephone ring for testing";
constexpr std::string_view EscHelp = "Press and hold the [ESC] key to abort and return to the menu...";
// A running on-call or on-ring program is looked at this often, to be reaped and told.
constexpr double OnCallLook = 1;

bool isEsc(const std::string& keyText) { return keyText.size() == 1 && keyText[0] == key::Esc; }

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
        const double left = static_cast<double>(callWait) - secondsSince(start, dayClock(sys.clock));
        if (!(left > 0)) return true;
        screen.locate(1, 1);
        screen.color(colour::Highlight);
        screen.print("CALLING PAGER IN ");
        screen.printNumber(static_cast<long>(std::ceil(left)) - 1);
        screen.printLine(" SECONDS ");
        screen.color(colour::Normal);
        screen.printLine(EscHelp);
        const double limit =
            std::min(secondsToNextSecond(sys.clock), secondsLeft(sys.clock, start, static_cast<double>(callWait)));
        if (isEsc(sys.keyboard.waitKey(limit))) return false;
    }
}

// The pager call. Gives the notice for row 4: empty, or that the modem gave no answer.
std::string callPager(Services& sys, const DerivedSettings& derived, EventSink& events) {
    TextScreen& screen = sys.screen;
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
    events.tell(PagerEvent{modemDialer(ModemLine{sys.serial, sys.trap, sys.clock}, console, derived.comDevice,
                                       derived.initString, derived.dialCommand)});
    return console.gaveNoAnswer() ? noAnswerText() : std::string();
}

// ACTIVATE's side of the cycle: the waiting screen and its keys.
class ActivateScreen final : public CallFrontEnd {
public:
    ActivateScreen(Services& sys, const DerivedSettings& derived, CallList& calls, Notifier& notifier, CallNotes& notes)
        : sys_(sys), derived_(derived), calls_(calls), notifier_(notifier), row4_{notes, {}} {}

    // The waiting screen shows the CALLS RECEIVED list before the phase opens the
    // channel, so that a failure's error screen stands over it.
    void phaseComing() override { listScreen(sys_.screen, calls_, row4_.text()); }
    void beforePass() override {
        notifier_.onCall.poll();  // on-call and on-ring programs that have ended
        notifier_.onRing.poll();
    }
    // The status rows each time (cells that did not change send nothing to the
    // terminal), row 4 when who rings or the log status changed.
    void waiting(const CallInProgress& call, const std::string& callerText, bool rowChanged) override {
        statusRows(sys_.screen, call.tally);
        if (rowChanged) drawCallerRow(sys_.screen, callerText, row4_.text());
    }
    // A key, the modem's input, a change of the ring indicator, or the time. ESC
    // leaves at once, whenever it comes; every key but R and ESC is thrown away, and
    // an R during a ring's settling time is that ring.
    Woken wait(double seconds, const std::vector<int>& wakeFds) override {
        if (notifier_.onCall.running() || notifier_.onRing.running()) seconds = std::min(seconds, OnCallLook);
        const WakeSources wake(sys_.keyboard, wakeFds);
        const std::string key = sys_.keyboard.waitKey(seconds);
        if (isEsc(key)) return Woken::Leave;
        return upperCased(key) == "R" ? Woken::KeyRing : Woken::Timely;
    }
    // Row 4: the caller who rang gives way to the log status, as the call left it;
    // the last pager call's notice is of the call before, and a call not paged for
    // says why.
    void recorded(const FinishedCall* call) override {
        recordCall(sys_.screen);
        if (call) row4_.pager = std::string(call->page.notice());
        drawCallerRow(sys_.screen, "", row4_.text());
    }
    bool callWait() override { return countdown(sys_, derived_.callWait); }
    bool pagerCall() override {
        row4_.pager = callPager(sys_, derived_, notifier_.events);
        return true;
    }

private:
    Services& sys_;
    const DerivedSettings& derived_;
    CallList& calls_;
    Notifier& notifier_;
    RowNotices row4_;
};

}  // namespace

void ringMonitor(Services& sys, const DerivedSettings& derived, CallList& calls, Notifier& notifier) {
    // The port check, once on entry.
    const std::uint16_t uartBase = checkedPortBase(sys, derived.comPort);
    if (uartBase == 0) return;
    CallNotes notes(notifier, sys.files, sys.clock, derived.logFileName, calls.waitingLines);
    // The DIALER list is read afresh on each visit, and again whenever it changes.
    CallerNames names(sys.files, derived.dialerFileName);
    CallScreening screening(sys.files, notifier.options, notifier.events);
    CallWatch watch(ModemLine{sys.serial, sys.trap, sys.clock}, uartBase, derived.ringCount, derived.comDevice,
                    derived.initString, notifier.events, names, &screening);
    ActivateScreen screen(sys, derived, calls, notifier, notes);
    CallCycle(watch, notes, calls, notifier).run(screen);
}

}  // namespace zv
