#include "notify/call_watch.hpp"

#include <algorithm>
#include <utility>

namespace zv {

CallWatch::CallWatch(ModemLine line, std::uint16_t uartBase, long ringCount, const std::string& comDevice,
                     const std::string& initString, EventSink& events, CallerNames& names, CallScreening* screening)
    : line_(line),
      events_(events),
      names_(names),
      screening_(screening),
      comDevice_(comDevice),
      initString_(initString),
      sources_(line.serial, line.trap, uartBase),
      detector_(ringCount),
      preparation_(initString) {}

CallInProgress CallWatch::begin(bool modemUsedSince) {
    const LocalTime now = line_.clock.now();
    // A call that began as the last waiting phase ended rings on in this one, with
    // its rings and its caller; otherwise nothing is counted yet. With nothing in
    // between, caller ID that came for the next call before its first ring is
    // still that call's.
    if (!detector_.ringing()) {
        detector_.begin(dayClockOf(now));
        firstRing_ = now;
        if (modemUsedSince) {
            callerPending_ = false;
            listedName_.clear();
        }
    }
    if (modemUsedSince || !prepared_) {
        prepared_ = false;
        prepareModem();
    } else {
        // The modem is as the last phase left it, ready and reporting: what it sent
        // since is this phase's.
        sources_.arm();
    }
    Pass first;
    sendPreparation(dayClock(line_.clock), first);
    return inProgress();
}

CallInProgress CallWatch::inProgress() const {
    return {detector_.tally(), detector_.ringing(), sources_.caller(), listedName_, firstRing_};
}

// The pager call resets the modem and drops DTR, and a channel the error trap opened
// anew may hold a modem that was reset: each time, it is made ready for calls again,
// its answers unseen, so that the user's initialization string (caller ID, result
// words or numbers) is in force while waiting.
void CallWatch::prepareModem() {
    sources_.disarm();
    openChannelAnew(line_, comDevice_);
    sources_.channelOpened();
    sources_.arm();
    sources_.begin();
    preparation_ = ModemPreparation(initString_);
}

CallWatch::Pass CallWatch::pass(bool keyRing) {
    Pass pass;
    const LocalTime now = line_.clock.now();
    const double reading = dayClockOf(now);
    // The time first: a ring's settling time over, the call over, stale rings
    // forgotten. A call over leaves the watch listening: what the sources show next
    // is the next call's.
    const CallDetector::Change change = detector_.advance(reading);
    if (change.finished) {
        pass.finished = finishedCall(now, change.finishedRings, sources_.takeCaller(), std::move(listedName_));
        listedName_.clear();
        callerPending_ = false;
    }
    if (change.forgotten) forgetRings(pass);
    // Caller ID whose call never rang (its caller gave up before the first ring) is
    // forgotten at the stale limit, as rings that made no call are: it is no part of
    // the next call.
    if (callerUnrung() && secondsBetween(callerAt_, reading) > CallDetector::StaleLimit) {
        forgetRings(pass);
        hangUpDue_ = false;
    }
    // What the sources show. The caller ID the call had so far goes with a call that
    // a ring or another caller ends in this look.
    const CallerId callerBefore = sources_.caller();
    const std::string listedBefore = listedName_;
    const RingSources::Heard heard = sources_.look();
    if (sources_.reopened()) prepareModem();
    heardFromModem(heard, reading, pass);
    // The caller of the call in progress as the reports go on; a call that ends
    // leaves the next one without a caller until its fields come.
    CallerId caller = callerBefore;
    // A ring on the line: what the line showed while a ring settled is that ring.
    if ((heard.lineRing && !change.counted) || keyRing) {
        const bool fieldsFollow = callerFieldsFrom(heard.reports, 0);
        if (ringHeard(detector_.ringHeard(reading, CallDetector::Source::Line), now, caller, listedBefore, fieldsFollow,
                      pass))
            caller = {};
    }
    // The modem's reports, in the order they came: each ring is one ring, and the
    // caller ID of another caller begins another call.
    for (std::size_t i = 0; i < heard.reports.size(); ++i) {
        const UnsolicitedEvent& report = heard.reports[i];
        if (report.kind == UnsolicitedEvent::Kind::Ring) {
            const bool fieldsFollow = callerFieldsFrom(heard.reports, i + 1);
            if (ringHeard(detector_.ringHeard(reading, CallDetector::Source::Report), now, caller, listedBefore,
                          fieldsFollow, pass))
                caller = {};
            continue;
        }
        if (report.beginsCaller) {
            if (!caller.empty()) otherCaller(reading, now, caller, listedBefore, pass);
            caller = {};
        }
        setCallerField(caller, report.caller);
    }
    sendPreparation(reading, pass);
    hangUpOnBlocked(reading);
    pass.current = inProgress();
    return pass;
}

void CallWatch::heardFromModem(const RingSources::Heard& heard, double now, Pass& pass) {
    if (!heard.bytes.empty()) {
        lastByteAt_ = now;
        preparation_.received(heard.bytes);
        for (const UnsolicitedEvent& report : heard.reports) {
            if (report.kind == UnsolicitedEvent::Kind::Caller) {
                callerAt_ = now;
                // The date and time are not told: they alone change nothing to tell.
                if (report.caller.field == CallerField::Number || report.caller.field == CallerField::Name)
                    callerPending_ = true;
            } else if (callerPending_) {
                tellCaller(pass);  // the ring after the caller ID: the fields are all there
            }
        }
    }
    if (!callerPending_) return;
    if (sources_.callerComplete()) {
        // It can grow no more: told at once, but after a ring heard with it, or the
        // end of the call before when it is another caller's, which this pass tells
        // next; then in the next pass, which waitLimit() brings at once.
        const bool beginsCaller = std::any_of(heard.reports.begin(), heard.reports.end(),
                                              [](const UnsolicitedEvent& e) { return e.beginsCaller; });
        if (!heard.lineRing && heard.reportedRings == 0 && !beginsCaller) tellCaller(pass);
    } else if (secondsBetween(lastByteAt_, now) > CallerQuiet - ClockTick / 2) {
        // A block that may still grow, once the modem is quiet. Readings are
        // hundredths; half of one keeps a difference of two from falling short.
        tellCaller(pass);
    }
}

void CallWatch::tellCaller(Pass& pass) {
    callerPending_ = false;
    const CallerId& caller = sources_.caller();
    if (caller.number.empty() && caller.name.empty()) return;
    const ListedName listed = names_.lookup(caller.number);
    tellListedName(events_, listed);
    listedName_ = listed.name;
    events_.tell(CallerEvent{caller.number, caller.name, listedName_});
    pass.callerKnown = true;
    // A blocked caller is hung up on at once, before the answering machine answers.
    // Each caller told decides it anew: the last is the call's.
    hangUpDue_ = screening_ && !hungUpOnCall_ && screening_->callerKnown(caller, listedName_);
    hangUpDueAt_ = lastByteAt_;
}

FinishedCall CallWatch::finishedCall(const LocalTime& now, long rings, CallerId caller, std::string listedName) {
    const PageDecision page = screening_ ? screening_->decide(caller, listedName) : PageDecision{};
    return FinishedCall{rings > 0 ? firstRing_ : now,       now, rings, std::move(caller), std::move(listedName), page,
                        std::exchange(hungUpOnCall_, false)};
}

void CallWatch::forgetRings(Pass& pass) {
    sources_.takeCaller();
    hungUpOnCall_ = false;
    listedName_.clear();
    callerPending_ = false;
    pass.forgotten = true;
}

bool CallWatch::ringHeard(const CallDetector::Change& change, const LocalTime& now, const CallerId& callerBefore,
                          const std::string& listedBefore, bool fieldsFollow, Pass& pass) {
    // A ring that begins a new call ends the call before. Caller ID fields that
    // follow it in this very look are the new call's.
    const bool ended = change.finished || change.forgotten;
    if (ended) callEnded(change, now, callerBefore, listedBefore, fieldsFollow, pass);
    if (change.tally == 0) return ended;  // part of the ring before
    if (change.tally == 1) firstRing_ = now;
    lastRingAt_ = now;
    pass.rang = change.tally;
    events_.tell(RingEvent{change.tally});
    return ended;
}

// Caller ID of another caller: the call before is over with its own caller. When the
// last ring came just before the caller ID, it is the new call's first, and is told
// again as such.
void CallWatch::otherCaller(double reading, const LocalTime& now, const CallerId& callerBefore,
                            const std::string& listedBefore, Pass& pass) {
    const CallDetector::Change change = detector_.otherCaller(reading);
    if (change.tally == 0 && !change.finished && !change.forgotten) return;  // no ring yet
    callEnded(change, now, callerBefore, listedBefore, true, pass);
    if (change.tally == 0) return;  // the caller ID came before its call's first ring
    firstRing_ = lastRingAt_;
    pass.rang = 1;
    events_.tell(RingEvent{1});
}

void CallWatch::callEnded(const CallDetector::Change& change, const LocalTime& now, const CallerId& caller,
                          const std::string& listedName, bool callerIsNext, Pass& pass) {
    // Two calls over in one pass would need a look that holds three calls' reports:
    // the second is forgotten.
    if (change.finished && !pass.finished)
        pass.finished = finishedCall(now, change.finishedRings, caller, listedName);
    else
        pass.forgotten = true;
    if (!callerIsNext) {
        sources_.takeCaller();
        callerPending_ = false;
    }
    // The listed name is the new call's only when its caller was told in this pass.
    if (!callerIsNext || !pass.callerKnown) listedName_.clear();
}

bool CallWatch::callerFieldsFrom(const std::vector<UnsolicitedEvent>& reports, std::size_t from) {
    return std::any_of(reports.begin() + static_cast<std::ptrdiff_t>(from), reports.end(),
                       [](const UnsolicitedEvent& e) { return e.kind == UnsolicitedEvent::Kind::Caller; });
}

// The line taken and dropped again, the modem's answers unseen: they are no rings.
// Caller ID that came before its call's first ring (as some countries send it) waits
// for that ring: a line taken before any ring would leave no call to record. Its
// call rings within the stale limit, or it never rang and is not hung up on.
void CallWatch::hangUpOnBlocked(double now) {
    if (hangUpDue_ && !detector_.ringing()) {
        if (secondsBetween(hangUpDueAt_, now) > CallDetector::StaleLimit) hangUpDue_ = false;
    } else if (std::exchange(hangUpDue_, false)) {
        hangUp_.start(now);
        hungUpOnCall_ = true;
        // Its rings stop: it is a call however few it had.
        detector_.keepCall();
    }
    while (std::optional<std::string> command = hangUp_.next(now)) modemSend(line_, *command);
}

void CallWatch::giveBackLine() {
    if (!hangUp_.active()) return;
    hangUp_ = HangUpSequence();
    modemSend(line_, "ATH0");
}

void CallWatch::sendPreparation(double now, Pass& pass) {
    while (std::optional<std::string> command = preparation_.next(now)) modemSend(line_, *command);
    if (preparation_.done() && !prepared_) {
        prepared_ = true;
        pass.prepared = true;
    }
}

double CallWatch::waitLimit() {
    const double now = dayClock(line_.clock);
    double limit =
        std::min({detector_.secondsToNext(now), preparation_.secondsToNext(now), hangUp_.secondsToNext(now)});
    if (callerPending_)
        limit = std::min(limit, sources_.callerComplete() ? 0.0 : CallerQuiet - secondsBetween(lastByteAt_, now));
    if (callerUnrung()) limit = std::min(limit, CallDetector::StaleLimit + ClockTick - secondsBetween(callerAt_, now));
    // A hang-up that waits for its call's first ring is given up at the stale limit.
    if (hangUpDue_ && !detector_.ringing())
        limit = std::min(limit, CallDetector::StaleLimit + ClockTick - secondsBetween(hangUpDueAt_, now));
    // The clock counts hundredths: a shorter wait could not move it on.
    return std::max(limit, ClockTick);
}

}  // namespace zv
