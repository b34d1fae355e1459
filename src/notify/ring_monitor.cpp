#include "notify/ring_monitor.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "notify/call_record.hpp"
#include "notify/modem_dialer.hpp"
#include "ui/port_check.hpp"

namespace zv {
namespace {

constexpr double QuietWindow = 7;   // no ring for longer than this: the call is over
constexpr double StaleLimit = 8;    // an unfinished ring sequence is forgotten after this
constexpr double RingSettling = 3;  // after a ring nothing is sampled for this long
constexpr int RingIndicatorBit = 6;
constexpr int ExtraKeyReads = 3;
// After a ring, keys that come back from the keyboard within this time of each other
// were typed during the settling wait.
constexpr double QueuedKeysTime = 0.05;

constexpr std::string_view RingHelp = "Press the 'R' key to simulate a telephone ring for testing";
constexpr std::string_view EscHelp = "Press and hold the [ESC] key to abort and return to the menu...";

std::string upperCased(std::string keyText) {
    for (char& c : keyText)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return keyText;
}

bool isEsc(const std::string& keyText) { return keyText.size() == 1 && keyText[0] == key::Esc; }

struct FinishedCall {
    LocalTime when;
    long rings = 0;
    std::string number, name;  // from caller ID, when the line gives it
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

void listScreen(TextScreen& screen, const CallList& calls) {
    screen.color(7, 0);
    screen.clear();
    screen.locate(5, 1);
    screen.printLine("   CALLS RECEIVED:");
    for (int slot = 1; slot <= CallSlots; ++slot) {
        const std::string& record = calls.slots[static_cast<std::size_t>(slot)];
        if (isBlankSlot(record)) continue;
        screen.printNumber(callNumber(calls, slot));
        // Numbers of two digits or more already reach column 5.
        if (screen.col() < 5) screen.locate(screen.row(), 5);
        screen.printLine(record);
    }
}

void statusRows(TextScreen& screen, long ringTally) {
    screen.locate(1, 1);
    screen.color(0, 7);
    screen.print("WAITING FOR INCOMING CALL...");
    screen.print("CURRENT RING COUNT:");
    screen.printNumber(ringTally);
    screen.newLine();
    screen.color(7, 0);
    screen.printLine(RingHelp);
    screen.printLine(EscHelp);
}

// The waiting phase. True with the finished call, false when the user held ESC.
// Each pass samples the ring indicator once; the key reads wait up to 10 ms each
// when no key is there, which paces the loop without spinning.
bool waitForCall(Services& sys, std::uint16_t uartBase, long ringCount, FinishedCall& call, Notifier& notifier) {
    std::int32_t lastRingStamp = clockStamp(sys.clock);
    long ringTally = 0;
    bool carriedR = false;  // an R the extra reads of a quiet pass took (see step 6)
    for (;;) {
        notifier.onCall.poll();  // on-call programs that have ended
        // 1. Finished: enough rings, and none for more than the quiet window.
        const LocalTime now = sys.clock.now();
        const double quiet = secondsSince(lastRingStamp, dayClockOf(now));
        if (ringTally > ringCount - 1 && quiet > QuietWindow) {
            call = FinishedCall{now, ringTally, "", ""};
            return true;
        }
        // 2. Stale: rings that never made a call are forgotten.
        if (quiet > StaleLimit) ringTally = 0;
        // 3. Sample the ring indicator.
        const std::uint16_t status = trapped(sys.trap, [&] { return sys.serial.readUartStatus(uartBase); });
        const bool ringIndicator = testBit(status, RingIndicatorBit);
        // 4. One key; R stands in for the ring indicator. An ESC read here leaves as
        // well, so that a single press is never lost to this read.
        bool keyR = std::exchange(carriedR, false);
        if (!keyR) {
            const std::string key = sys.keyboard.poll();
            if (isEsc(key)) return false;
            keyR = upperCased(key) == "R";
        }
        // 5. A ring: let the ring burst pass, then count it.
        const bool rang = keyR || ringIndicator;
        if (rang) {
            waitUntil(sys.clock, clockStamp(sys.clock), RingSettling);
            if (secondsSince(lastRingStamp, dayClock(sys.clock)) > QuietWindow)
                ringTally = 1;  // the ring begins a new call
            else
                ++ringTally;
            lastRingStamp = clockStamp(sys.clock);
            notifier.events.ring(ringTally);
        }
        // 6. Up to three more keys; ESC leaves. An empty read ends them, as the reads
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
        // 7. The status rows (unchanged cells send nothing to the terminal).
        statusRows(sys.screen, ringTally);
    }
}

void recordCall(TextScreen& screen, CallList& calls, const FinishedCall& call) {
    const std::string blankRow(79, ' ');
    screen.locate(1, 1);
    screen.color(7, 0);
    for (int row = 1; row <= 3; ++row) screen.printLine(blankRow);
    addCall(calls, callRecord(call.when, call.rings));
}

// The call as the event sink and the on-call program see it (date and time as in
// its record), told and handed on.
void tellCall(Notifier& notifier, const CallList& calls, const FinishedCall& call) {
    const LocalTime when = roundedToSecond(call.when);
    const CallData data{dateText(when), timeText(when), call.rings, call.number, call.name, calls.callCount};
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
        screen.color(0, 7);
        screen.print("CALLING PAGER IN ");
        screen.printNumber(static_cast<long>(std::floor(callWait - elapsed)));
        screen.printLine(" SECONDS ");
        screen.color(7, 0);
        screen.printLine(EscHelp);
        if (isEsc(sys.keyboard.poll())) return false;
    }
}

void pagerCall(Services& sys, DerivedSettings& derived, EventSink& events) {
    TextScreen& screen = sys.screen;
    const KeptText keep(derived.dialCommand);
    screen.color(7, 0);
    screen.clear();
    screen.color(0, 7);
    screen.print("CALLING PAGER NUMBER...");
    screen.printLine(derived.dialCommand);
    screen.color(7, 0);
    screen.printLine(EscHelp);
    // The echo channel is the screen itself: the dialer's output follows from row 3.
    screen.locate(3, 1);
    // The result does not matter here: waiting for the next call resumes either way.
    modemDialer(sys, derived.comDevice, derived.initString, derived.dialCommand);
    events.pager(derived.dialCommand);
}

}  // namespace

void ringMonitor(Services& sys, DerivedSettings& derived, CallList& calls, Notifier& notifier) {
    // 1. The port check, once on entry.
    const std::uint16_t uartBase = checkedPortBase(sys, derived.comPort);
    if (uartBase == 0) return;
    for (;;) {
        listScreen(sys.screen, calls);  // 2.
        FinishedCall call;
        if (!waitForCall(sys, uartBase, derived.ringCount, call, notifier)) return;  // 3.
        recordCall(sys.screen, calls, call);                                         // 4.
        tellCall(notifier, calls, call);
        if (!notifier.options.pager) continue;
        if (!countdown(sys, derived.callWait)) return;  // 5.
        pagerCall(sys, derived, notifier.events);       // 6.
    }
}

void ringMonitor(Services& sys, DerivedSettings& derived, CallList& calls) {
    SilentNotifier silent;
    ringMonitor(sys, derived, calls, silent.get());
}

}  // namespace zv
