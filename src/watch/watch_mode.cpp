#include "watch/watch_mode.hpp"

#include <algorithm>
#include <cstdint>

#include "base/cp437.hpp"
#include "base/error_messages.hpp"
#include "modem/modem_session.hpp"
#include "modem/port_reason.hpp"
#include "notify/call_cycle.hpp"
#include "notify/call_watch.hpp"
#include "notify/caller_names.hpp"
#include "notify/finished_call.hpp"
#include "notify/modem_dialer.hpp"
#include "notify/notifier.hpp"
#include "notify/received_call_log.hpp"
#include "platform/clock/clock.hpp"
#include "platform/close_everything.hpp"
#include "platform/serial/pc_serial_ports.hpp"

namespace zv {
namespace {

ModemLine modemLine(WatchServices& watch) { return {watch.serial, watch.trap, watch.clock}; }

// The cause in a failure's detail, without the device or port it begins with.
std::string causeOf(const PlatformError& failure, const std::string& path, int port) {
    return cp437ToUtf8(portFailureCause(failure, path, port));
}

// "COM port 1 (/dev/ttyUSB0)", as the refusals name a port.
std::string portShown(int port, const std::string& path) {
    return "COM port " + std::to_string(port) + (path.empty() ? "" : " (" + path + ")");
}

std::string wordsOf(int code) { return " (" + errorWords(code) + ", error " + std::to_string(code) + ")"; }

// The exit status the port refuses the start with; 0 when it can be used: it is in
// the port table and its modem lines can be read. A refusal names the port, its
// device and the system's reason.
int portRefusal(WatchServices& watch, const DerivedSettings& derived) {
    Serial& serial = watch.serial;
    const int port = derived.comPort;
    if (port < 1 || port > 4) {
        watch.errors << "zadovazi: COM port " << port << ": no such port" << wordsOf(err::DeviceUnavailable)
                     << ": set COMM PORT to 1-4 in the settings\n";
        return WatchStartFailed;
    }
    const std::string path = serial.portPath(port);
    if (!serial.portAvailable(port)) {
        const std::string why = cp437ToUtf8(unavailableReason(serial, port));
        closeEverything(watch.files, watch.serial);
        watch.errors << "zadovazi: " << portShown(port, path) << ": " << why << wordsOf(err::DeviceUnavailable)
                     << ": point ZADOVAZI_COM" << port << " at the modem's device, or set COMM PORT in the settings\n";
        return WatchStartFailed;
    }
    try {
        serial.modemLines(port);
    } catch (const PlatformError& failure) {
        watch.errors << "zadovazi: " << portShown(port, path) << ": " << causeOf(failure, path, port)
                     << wordsOf(failure.code()) << "\n";
        // A port another program holds may be free at the next start; one this user
        // may not open is not.
        return failure.code() == err::PermissionDenied ? WatchStartFailed : WatchPortBusy;
    }
    return 0;
}

// The port is held now (its modem lines are watched), with its lock files if the
// lock folder took them; without, only the exclusive open keeps other programs out,
// which is told as a warning.
void warnIfUnlocked(WatchServices& watch, int port) {
    if (const std::string why = watch.serial.unlockedReason(port); !why.empty())
        watch.events.tell(WarningEvent{
            "NO LOCK FILE", "COM" + std::to_string(port) + " (" + watch.serial.portPath(port) +
                                ") is used without a UUCP lock file, " + why + "; it is still held exclusively"});
}

// The on-call and on-ring programs of the run. Every wait reaps them as they end
// and keeps their time limit, the error trap's pauses included.
struct CallPrograms {
    CallPrograms(WatchServices& watch, const NotifyOptions& options)
        : onCall(watch.processes, watch.events, options.onCall, ProgramOutput::ToStandardError),
          onRing(watch.ringProcesses, watch.events, options.onRing, ProgramOutput::ToStandardError,
                 CallProgram::OnRing),
          attended(watch.stop, onCall),
          attendedWhileRinging(watch.stop, onRing) {}

    OnCallRunner onCall;
    OnCallRunner onRing;
    const AttendedWhileWaiting attended;
    const AttendedWhileWaiting attendedWhileRinging;
};

// What the loop keeps across the calls of a run.
struct Watching {
    Watching(WatchServices& services, const DerivedSettings& settings, CallList& list, CallPrograms& programs,
             const NotifyOptions& options)
        : watch(services),
          derived(settings),
          calls(list),
          notifier{services.events, programs.onCall, programs.onRing, options},
          names(services.files, settings.dialerFileName),
          screening(services.files, options, services.events),
          notes(notifier, services.files, services.clock, settings.logFileName, list.waitingLines) {}

    WatchServices& watch;
    const DerivedSettings& derived;
    CallList& calls;
    Notifier notifier;
    // The DIALER list, read once for the run and again whenever it changes.
    CallerNames names;
    // The block list, likewise (--block).
    CallScreening screening;
    CallNotes notes;
    // Ready (to the service manager and the event sink) comes once the modem has been
    // made ready for calls: from then on a call's every ring is counted.
    bool toldReady = false;
};

// The first time the modem is ready for calls, the service manager and the event
// sink are told.
void tellReady(Watching& w) {
    if (w.toldReady) return;
    w.toldReady = true;
    w.watch.manager.ready();
    w.watch.events.tell(ReadyEvent{w.derived.comDevice, w.watch.serial.portPath(w.derived.comPort)});
}

// The call wait before the pager call, with nothing to show: the countdown's time.
// False when a stop was requested.
bool callWaitOver(WatchServices& watch, long callWait) {
    const std::int32_t start = clockStamp(watch.clock);
    while (secondsSince(start, dayClock(watch.clock)) < static_cast<double>(callWait)) {
        const double left = std::max(secondsLeft(watch.clock, start, static_cast<double>(callWait)), ClockTick);
        if (waitUnlessStopped(watch.stop, watch.heartbeat, left, {})) return false;
    }
    return true;
}

// The pager call, its result told. False when a stop request ended it.
bool callPager(WatchServices& watch, const DerivedSettings& derived) {
    WatchPagerConsole console(watch.stop, watch.heartbeat);
    const DialResult result =
        modemDialer(modemLine(watch), console, derived.comDevice, derived.initString, derived.dialCommand);
    watch.events.tell(PagerEvent{result});
    return result != DialResult::Stopped;
}

// The watch mode's side of the cycle: waits that a stop request ends, which feed
// the watchdog and attend to the on-call and on-ring programs (so nothing is polled
// between them), and nothing shown.
class WatchFrontEnd final : public CallFrontEnd {
public:
    explicit WatchFrontEnd(Watching& w) : w_(w) {}

    // Ready (to the service manager and the event sink) the first time the modem is
    // prepared: from then on a call's every ring is counted.
    void passed(const CallWatch::Pass& pass) override {
        if (pass.prepared) tellReady(w_);
    }
    // The modem, the ring line, the call watch's next deadline or a stop, and nothing else.
    Woken wait(double seconds, const std::vector<int>& wakeFds) override {
        return waitUnlessStopped(w_.watch.stop, w_.watch.heartbeat, seconds, wakeFds) ? Woken::Stop : Woken::Timely;
    }
    bool callWait() override { return callWaitOver(w_.watch, w_.derived.callWait); }
    bool pagerCall() override { return callPager(w_.watch, w_.derived); }

private:
    Watching& w_;
};

// Calls, one after the other, until a stop is requested.
void watchCalls(Watching& w, std::uint16_t uartBase) {
    const DerivedSettings& derived = w.derived;
    CallWatch calls(modemLine(w.watch), uartBase, derived.ringCount, derived.comDevice, derived.initString,
                    w.watch.events, w.names, &w.screening);
    WatchFrontEnd frontEnd(w);
    CallCycle(calls, w.notes, w.calls, w.notifier).run(frontEnd);
}

// Waits for calls until a stop is requested. The port is checked through the trap
// before each start, so a port that went away is reported and waited for like any
// other failure.
void watchUntilStopped(Watching& w) {
    WatchServices& watch = w.watch;
    const int port = w.derived.comPort;
    while (!watch.stop.requested()) {
        try {
            const std::uint16_t base = trapped(watch.trap, [&] {
                const std::uint16_t b = PcSerialPorts(watch.serial).comBaseAddress(port);
                if (b == 0) raise(err::DeviceUnavailable, "COM" + std::to_string(port) + ": not in the port table");
                return b;
            });
            watchCalls(w, base);
        } catch (const BackToMainMenu&) {
            // Only a stop request during a pause gets here.
        }
        closeEverything(watch.files, watch.serial);
    }
}

// The stop: the modem channel is closed (DTR drops, the locks go) by now. STOPPING to
// the manager, the last try of the log's waiting lines, the programs that ended
// reaped, and `stopped` told last.
void stopped(Watching& w, CallPrograms& programs) {
    w.watch.manager.stopping();
    w.notes.giveUpLog();
    programs.onCall.poll();
    programs.onRing.poll();
    w.watch.events.tell(StoppedEvent{});
}

}  // namespace

int watchForCalls(WatchServices& watch, const DerivedSettings& derived, CallList& calls, const NotifyOptions& options) {
    if (const int status = portRefusal(watch, derived); status != 0) {
        closeEverything(watch.files, watch.serial);
        return status;
    }
    warnIfUnlocked(watch, derived.comPort);
    CallPrograms programs(watch, options);
    Watching w(watch, derived, calls, programs, options);
    watchUntilStopped(w);
    stopped(w, programs);
    return 0;
}

}  // namespace zv
