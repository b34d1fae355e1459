#include "notify/call_watch.hpp"

#include <algorithm>
#include <utility>

namespace zv {

CallWatch::CallWatch(ModemLine line, std::uint16_t uartBase, long ringCount, const std::string& comDevice,
                     const std::string& initString, EventSink& events, CallerNames& names)
    : line_(line),
      events_(events),
      names_(names),
      comDevice_(comDevice),
      initString_(initString),
      sources_(line.serial, line.trap, uartBase),
      detector_(ringCount),
      preparation_(initString) {}

void CallWatch::begin() {
    const LocalTime now = line_.clock.now();
    detector_.begin(dayClockOf(now));
    firstRing_ = now;
    callerPending_ = false;
    listedName_.clear();
    nextCallRinging_ = false;
    prepared_ = false;
    prepareModem();
    Pass first;
    sendPreparation(dayClock(line_.clock), first);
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
    // The time first: a ring's settling time over, the call over, stale rings forgotten.
    const CallDetector::Change change = detector_.advance(reading);
    if (change.finished) {
        pass.finished = finishedCall(now);
        return pass;
    }
    if (change.forgotten) forgetRings(pass);
    // What the sources show. What arrived while a ring settled is that ring.
    const bool callAwaitsEnd = detector_.awaitsEnd() && !nextCallRinging_;
    const CallerId callerSoFar = callAwaitsEnd ? sources_.caller() : CallerId{};
    RingSources::Heard heard = sources_.look();
    if (sources_.reopened()) prepareModem();
    const bool ring = (heard.ring && !change.counted) || keyRing;
    // The next call's first ring while this call waits out its window is not counted;
    // the caller ID that comes with it and after it is that call's.
    if (ring && callAwaitsEnd && detector_.beginsNewCall(reading)) {
        nextCallRinging_ = true;
        callerOfCall_ = callerSoFar;
        callerPending_ = false;
    }
    heardFromModem(heard, reading, pass);
    if (ring) ringHeard(now, pass);
    sendPreparation(reading, pass);
    return pass;
}

void CallWatch::heardFromModem(const RingSources::Heard& heard, double now, Pass& pass) {
    if (!heard.bytes.empty()) {
        lastByteAt_ = now;
        preparation_.received(heard.bytes);
        if (nextCallRinging_) return;  // the next call's caller ID, whose rings are not counted
        for (const UnsolicitedEvent& report : heard.reports) {
            if (report.kind == UnsolicitedEvent::Kind::Caller) {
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
        // It can grow no more: told at once, but after a ring heard with it, which
        // this pass tells next; then in the next pass, which waitLimit() brings at once.
        if (!heard.ring) tellCaller(pass);
    } else if (secondsBetween(lastByteAt_, now) > CallerQuiet - CallDetector::Tick / 2) {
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
    events_.caller(caller.number, caller.name, listedName_);
    pass.callerKnown = true;
}

FinishedCall CallWatch::finishedCall(const LocalTime& now) {
    const long rings = detector_.tally();
    CallerId caller = sources_.takeCaller();
    if (std::exchange(nextCallRinging_, false)) caller = std::move(callerOfCall_);
    FinishedCall call{rings > 0 ? firstRing_ : now, now, rings, std::move(caller), std::move(listedName_)};
    listedName_.clear();
    callerPending_ = false;
    return call;
}

void CallWatch::forgetRings(Pass& pass) {
    sources_.takeCaller();
    listedName_.clear();
    callerPending_ = false;
    pass.forgotten = true;
}

void CallWatch::ringHeard(const LocalTime& now, Pass& pass) {
    const bool ringsBefore = detector_.tally() > 0;
    const long tally = detector_.ringHeard(dayClockOf(now));
    if (tally == 0) return;  // part of the ring that is settling, or the next call's
    // A new call while the rings before it are remembered: they made no call, and
    // their caller is not this call's. A caller reported in this very pass came with
    // this ring (caller ID sent before the first ring) and stays.
    if (tally == 1 && ringsBefore) {
        if (pass.callerKnown) {
            pass.forgotten = true;
        } else {
            forgetRings(pass);
        }
    }
    pass.rang = tally;
    if (tally == 1) firstRing_ = now;
    events_.ring(tally);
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
    double limit = std::min(detector_.secondsToNext(now), preparation_.secondsToNext(now));
    if (callerPending_)
        limit = std::min(limit, sources_.callerComplete() ? 0.0 : CallerQuiet - secondsBetween(lastByteAt_, now));
    // The clock counts hundredths: a shorter wait could not move it on.
    return std::max(limit, CallDetector::Tick);
}

}  // namespace zv
