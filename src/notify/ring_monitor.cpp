#include "notify/ring_monitor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "modem/modem_session.hpp"
#include "notify/call_record.hpp"
#include "notify/modem_dialer.hpp"
#include "notify/received_call_log.hpp"
#include "notify/ring_sources.hpp"
#include "platform/ascii_case.hpp"
#include "platform/error_messages.hpp"
#include "ui/port_check.hpp"

namespace zv {
namespace {

constexpr double QuietWindow = 7;   // no ring for longer than this: the call is over
constexpr double StaleLimit = 8;    // an unfinished ring sequence is forgotten after this
constexpr double RingSettling = 3;  // after a ring nothing is sampled for this long
constexpr int ExtraKeyReads = 3;
// After a ring, keys that come back from the keyboard within this time of each other
// were typed during the settling wait.
constexpr double QueuedKeysTime = 0.05;
// A wait for a window to close ends this much after it, so that the test that
// follows finds it over (the clock counts hundredths).
constexpr double JustPast = 0.01;

constexpr std::string_view RingHelp = "Press the 'R' key to simulate a telephone ring for testing";
constexpr std::string_view EscHelp = "Press and hold the [ESC] key to abort and return to the menu...";
// The row under the status rows, which nothing else uses, tells of a call that
// could not be put into the call log.
constexpr int LogStatusRow = 4;
constexpr int ScreenCols = 80;

bool isEsc(const std::string& keyText) { return keyText.size() == 1 && keyText[0] == key::Esc; }

struct FinishedCall {
    LocalTime when;
    long rings = 0;
    LocalTime firstRing;  // when its first ring was heard (when it ended, for a call of no rings)
    CallerId caller;      // from caller ID, as far as the line gave it
};

// What the monitor keeps between the calls of one ACTIVATE.
struct Monitor {
    Services& sys;
    DerivedSettings& derived;
    CallList& calls;
    Notifier& notifier;
    RingSources sources;
    std::string logStatus;  // why the last call is not in the call log; empty when it is
};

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

void logStatusRow(TextScreen& screen, const std::string& status) {
    screen.locate(LogStatusRow, 1);
    screen.color(colour::Normal);
    screen.print(std::string(ScreenCols - 1, ' '));
    if (status.empty()) return;
    screen.locate(LogStatusRow, 1);
    screen.color(colour::Highlight);
    screen.print(status);
    screen.color(colour::Normal);
}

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
        screen.print(record.substr(0, static_cast<std::size_t>(ScreenCols + 1 - screen.col())));
        if (screen.col() != 1) screen.newLine();
    }
    if (!logStatus.empty()) logStatusRow(screen, logStatus);
}

// Makes the modem ready to report calls, its answers unseen: the pager call's reset
// and initialisation, so that the user's initialization string (caller ID, result
// words or numbers) is in force while waiting, then S0=0, so that a modem whose
// stored profile answers calls never takes one before the answering machine.
void prepareForCalls(Monitor& m) {
    modemPrepare(m.sys, m.derived.comDevice, m.derived.initString, Replies::Hidden);
    modemSend(m.sys, "ATS0=0");
    modemReply(m.sys, Replies::Hidden);
    m.sources.modemPrepared();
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

// How long a pass's key read may wait: until the finished test or the stale test
// can next turn true, or, with no ring to count, until a key comes or the modem or
// the ring indicator wakes it. A running on-call program is looked at each second.
double keyWaitLimit(Monitor& m, std::int32_t lastRingStamp, long ringTally) {
    double limit = WaitForever;
    if (ringTally > m.derived.ringCount - 1)
        limit = secondsLeft(m.sys.clock, lastRingStamp, QuietWindow) + JustPast;
    else if (ringTally > 0)
        limit = secondsLeft(m.sys.clock, lastRingStamp, StaleLimit) + JustPast;
    if (m.notifier.onCall.running()) limit = std::min(limit, 1.0);
    return limit;
}

// The ring sources wake the keyboard's waits while a waiting phase lasts.
class ArmedSources {
public:
    explicit ArmedSources(RingSources& sources) : sources_(sources) { sources_.arm(); }
    ~ArmedSources() { sources_.disarm(); }
    ArmedSources(const ArmedSources&) = delete;
    ArmedSources& operator=(const ArmedSources&) = delete;

private:
    RingSources& sources_;
};

// The waiting phase. True with the finished call, false when the user held ESC.
// Each pass samples the ring indicator once and takes what the modem sent. Its
// first key read blocks until a key, the modem's output, a change of the ring
// indicator or the next moment a window closes; the reads after it wait up to 10 ms
// each when no key is there.
bool waitForCall(Monitor& m, FinishedCall& call) {
    Services& sys = m.sys;
    const long ringCount = m.derived.ringCount;
    m.sources.begin();
    const ArmedSources armed(m.sources);
    std::int32_t lastRingStamp = clockStamp(sys.clock);
    long ringTally = 0;
    LocalTime firstRing = sys.clock.now();
    bool carriedR = false;  // an R the extra reads of a quiet pass took (see below)
    long shownTally = -1;   // the count the status rows show; -1 before they are drawn
    for (;;) {
        m.notifier.onCall.poll();  // on-call programs that have ended
        // Finished: enough rings, and none for more than the quiet window.
        const LocalTime now = sys.clock.now();
        const double quiet = secondsSince(lastRingStamp, dayClockOf(now));
        if (ringTally > ringCount - 1 && quiet > QuietWindow) {
            call = FinishedCall{now, ringTally, ringTally > 0 ? firstRing : now, m.sources.takeCaller()};
            return true;
        }
        // Stale: rings that never made a call are forgotten, with their caller.
        if (quiet > StaleLimit) {
            if (ringTally > 0) m.sources.takeCaller();
            ringTally = 0;
        }
        // Sample the ring indicator and take what the modem said.
        const bool lineRang = m.sources.look();
        // A failure the error trap had run again: its screen covered the status
        // rows, and the channel may have been opened anew on a modem that was reset.
        const bool retried = m.sources.reopened();
        if (retried) shownTally = -1;
        // One key; R stands in for a ring. An ESC read here leaves as well, so that a
        // single press is never lost to this read.
        bool keyR = std::exchange(carriedR, false);
        if (!keyR) {
            // It blocks only when there is nothing to do: no ring heard, and the
            // status rows (drawn at the end of the pass) showing what is so.
            const bool idle = !lineRang && shownTally == ringTally;
            const double limit = idle ? keyWaitLimit(m, lastRingStamp, ringTally) : 0;
            const std::string key = sys.keyboard.waitKey(limit);
            if (isEsc(key)) return false;
            keyR = upperCased(key) == "R";
        }
        // A ring: let the ring burst pass, then count it. What the modem and the line
        // showed of the same ring meanwhile is taken in, so that it counts once.
        const bool rang = keyR || lineRang;
        if (rang) {
            const LocalTime heardAt = sys.clock.now();
            waitUntil(sys.clock, clockStamp(sys.clock), RingSettling);
            m.sources.absorb();
            if (secondsSince(lastRingStamp, dayClock(sys.clock)) > QuietWindow)
                ringTally = 1;  // the ring begins a new call
            else
                ++ringTally;
            if (ringTally == 1) firstRing = heardAt;
            lastRingStamp = clockStamp(sys.clock);
            m.notifier.events.ring(ringTally);
        }
        // Up to three more keys; ESC leaves. An empty read ends them, as the reads
        // after it would find nothing either and each would wait its 10 ms. A key read
        // waits while no key is there, so in a pass without a ring these reads take keys
        // pressed during the pass itself, and an R among them would be lost; it is kept
        // for the next pass's key read, which is where the user's R press belongs.
        // After a ring they take the keys typed during the settling wait, thrown away:
        // all of them, not only three, because a held R repeats some 30 times a second
        // and the repeats left over would go on ringing, one ring each 3 s, long after
        // the key was let go. The queued keys come back at once; the reads stop when
        // none is left or after QueuedKeysTime, so that a key still held rings again
        // in the next pass.
        const double readsBegan = dayClock(sys.clock);
        for (int i = 0; i < ExtraKeyReads || (rang && secondsBetween(readsBegan, dayClock(sys.clock)) < QueuedKeysTime);
             ++i) {
            const std::string more = sys.keyboard.poll();
            if (isEsc(more)) return false;
            if (more.empty()) break;
            if (!rang && upperCased(more) == "R") carriedR = true;
        }
        // The status rows (unchanged cells send nothing to the terminal).
        statusRows(sys.screen, ringTally);
        shownTally = ringTally;
        // A channel the error trap opened anew may hold a modem that was reset.
        if (retried) {
            m.sources.disarm();
            prepareForCalls(m);
            m.sources.arm();
        }
    }
}

// The call's record, with the caller's number and name after it when the line gave them.
std::string listedRecord(const FinishedCall& call) {
    std::string record = callRecord(call.when, call.rings);
    for (const std::string* part : {&call.caller.number, &call.caller.name})
        if (!part->empty()) record += "  " + *part;
    return record;
}

void recordCall(TextScreen& screen, CallList& calls, const FinishedCall& call) {
    const std::string blankRow(79, ' ');
    screen.locate(1, 1);
    screen.color(colour::Normal);
    for (int row = 1; row <= 3; ++row) screen.printLine(blankRow);
    addCall(calls, listedRecord(call));
}

// Puts the call into the call log. A failure stops nothing: it is shown on the log
// status row until a call is logged again, and told as an error.
void logCall(Monitor& m, const FinishedCall& call) {
    const std::string line = receivedCallLine(call.caller.name, call.caller.number, roundedToSecond(call.firstRing),
                                              call.rings);
    const auto failure = appendReceivedCall(m.sys.files, m.derived.logFileName, line);
    const bool failedBefore = !m.logStatus.empty();
    if (failure) {
        m.logStatus = callNotLoggedText(m.derived.logFileName, *failure);
        m.notifier.events.error(failure->code(), errorMessage(failure->code()),
                                "call not logged: " + std::string(failure->what()));
    } else {
        m.logStatus.clear();
        if (failedBefore) m.notifier.events.recovered();
    }
    if (failure || failedBefore) logStatusRow(m.sys.screen, m.logStatus);
}

// The call as the event sink and the on-call program see it (date and time as in
// its record), told and handed on.
void tellCall(Notifier& notifier, const CallList& calls, const FinishedCall& call) {
    const LocalTime when = roundedToSecond(call.when);
    const CallData data{dateText(when), timeText(when), call.rings, call.caller.number, call.caller.name, calls.callCount};
    notifier.events.call(data);
    notifier.onCall.start(data);
}

// The call wait, so that the caller can finish the message. False when ESC was pressed.
bool countdown(Services& sys, long callWait) {
    TextScreen& screen = sys.screen;
    const std::int32_t start = clockStamp(sys.clock);
    for (;;) {
        const double elapsed = secondsSince(start, dayClock(sys.clock));
        if (!(elapsed < callWait)) return true;
        screen.locate(1, 1);
        screen.color(colour::Highlight);
        screen.print("CALLING PAGER IN ");
        screen.printNumber(static_cast<long>(std::floor(callWait - elapsed)));
        screen.printLine(" SECONDS ");
        screen.color(colour::Normal);
        screen.printLine(EscHelp);
        // The shown count changes at the next whole second.
        const double limit = std::min(secondsToNextSecond(sys.clock), secondsLeft(sys.clock, start, callWait));
        if (isEsc(sys.keyboard.waitKey(limit))) return false;
    }
}

void pagerCall(Services& sys, DerivedSettings& derived, EventSink& events) {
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
    modemDialer(sys, derived.comDevice, derived.initString, derived.dialCommand);
    events.pager(derived.dialCommand);
}

}  // namespace

void ringMonitor(Services& sys, DerivedSettings& derived, CallList& calls, Notifier& notifier) {
    // The port check, once on entry.
    const std::uint16_t uartBase = checkedPortBase(sys, derived.comPort);
    if (uartBase == 0) return;
    Monitor m{sys, derived, calls, notifier, RingSources(sys, uartBase), ""};
    for (;;) {
        listScreen(sys.screen, calls, m.logStatus);
        // The pager call resets the modem and drops DTR: the modem is prepared anew
        // each time waiting resumes.
        prepareForCalls(m);
        FinishedCall call;
        if (!waitForCall(m, call)) return;
        recordCall(sys.screen, calls, call);
        if (notifier.options.logCalls) logCall(m, call);
        tellCall(notifier, calls, call);
        if (!notifier.options.pager) continue;
        if (!countdown(sys, derived.callWait)) return;
        pagerCall(sys, derived, notifier.events);
    }
}

void ringMonitor(Services& sys, DerivedSettings& derived, CallList& calls) {
    SilentNotifier silent;
    ringMonitor(sys, derived, calls, silent.get());
}

}  // namespace zv
