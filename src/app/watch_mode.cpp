#include "app/watch_mode.hpp"

#include "app/base_name.hpp"
#include "app/error_screen.hpp"
#include "base/cp437.hpp"
#include "notify/notifier.hpp"
#include "notify/received_call_log.hpp"
#include "notify/ring_monitor.hpp"
#include "platform/files/open_if_there.hpp"
#include "settings/config_file.hpp"

namespace zv {
namespace {

// At start-up nothing is retried: the failure ends the run, so that a service
// manager can say why.
class FailAtOnce final : public ErrorTrap {
public:
    void handle(const PlatformError& failure) override { throw failure; }
};

std::string failureText(const PlatformError& failure) {
    return errorMessage(failure.code()) + " (" + cp437ToUtf8(failure.what()) + ")";
}

void closeEverything(Services& sys) {
    sys.files.closeAll();
    sys.serial.closeChannel();
}

// The port can be used: it is in the port table and its modem lines can be read.
bool portUsable(WatchServices& watch, const DerivedSettings& derived) {
    Serial& serial = watch.sys.serial;
    const int port = derived.comPort;
    const std::uint16_t base = port >= 1 && port <= 4 ? serial.comBaseAddress(port) : 0;
    if (base == 0) {
        watch.errors << "zadovazi: COM port " << port
                     << " is not available: set COMM PORT to 1-4 in the settings and point "
                        "ZADOVAZI_COMn at the modem's device\n";
        return false;
    }
    try {
        serial.readUartStatus(base);
    } catch (const PlatformError& failure) {
        watch.errors << "zadovazi: COM port " << port << " cannot be used: " << failureText(failure) << "\n";
        return false;
    }
    return true;
}

// Waits for calls until a stop is requested. The ring monitor leaves only for a
// stop (ESC from the watch keyboard) or when the port has gone from the port table;
// the port is checked through the trap before each start, so a port that went away
// is reported and waited for like any other failure.
void watchCalls(WatchServices& watch, ProgramState& state, Notifier& notifier) {
    Services& sys = watch.sys;
    const int port = state.derived.comPort;
    while (!watch.stop.requested()) {
        try {
            trapped(sys.trap, [&] {
                if (sys.serial.comBaseAddress(port) == 0)
                    raise(err::DeviceUnavailable, "COM" + std::to_string(port) + ": not in the port table");
            });
            ringMonitor(sys, state.derived, state.calls, notifier);
        } catch (const BackToMainMenu&) {
            // Only a stop request during a pause gets here.
        }
        closeEverything(sys);
    }
}

}  // namespace

int runWatch(WatchServices& watch, ProgramState& state, const Options& options) {
    Services& sys = watch.sys;
    state.configBaseName = configBaseName(options.baseNameText);
    const std::string configName = configFileName(state.configBaseName);
    try {
        FailAtOnce failAtOnce;
        Services startup{sys.screen, sys.keyboard, sys.clock, sys.files, sys.serial, failAtOnce};
        // A missing file is not made here, as the full-screen program makes it: an
        // empty one names no port, and the next start would fail the same way.
        const std::optional<FileHandle> there = openIfThere(sys.files, failAtOnce, configName);
        if (!there) {
            watch.errors << "zadovazi: there is no configuration file " << cp437ToUtf8(configName)
                         << " in this folder: make it first with SETTINGS in the full-screen program "
                            "(zadovazi, run in this folder)\n";
            return WatchStartFailed;
        }
        sys.files.close(*there);
        loadConfig(startup, configName, state.settings);
    } catch (const PlatformError& failure) {
        closeEverything(sys);
        watch.errors << "zadovazi: cannot read the configuration file " << cp437ToUtf8(configName) << ": "
                     << failureText(failure) << "\n";
        return WatchStartFailed;
    }
    state.calls.callCount = 0;
    state.derived = deriveSettings(state.settings);
    // With no rings to count every quiet spell would be a call: nobody is there to
    // see the settings are wrong, so the run does not start.
    if (state.derived.ringCount < 1) {
        watch.errors << "zadovazi: RING COUNT is '" << cp437ToUtf8(state.settings[Setting::RingCount])
                     << "' in the settings: set it to 1 or more\n";
        closeEverything(sys);
        return WatchStartFailed;
    }
    if (options.notify.logCalls && noLogNamed(state.derived.logFileName)) {
        closeEverything(sys);
        watch.errors << "zadovazi: --log-calls (ZADOVAZI_LOG_CALLS=1) needs a call log, and "
                     << cp437ToUtf8(configName)
                     << " names none: set LOG FILE NAME in SETTINGS, or leave --log-calls out\n";
        return WatchStartFailed;
    }
    if (!portUsable(watch, state.derived)) {
        closeEverything(sys);
        return WatchStartFailed;
    }
    // The port is held now (its modem lines are watched), with its lock files if the
    // lock folder took them; without, only the exclusive open keeps other programs out.
    const int port = state.derived.comPort;
    if (const std::string why = sys.serial.unlockedReason(port); !why.empty())
        watch.events.warning("NO LOCK FILE", "COM" + std::to_string(port) + " (" + sys.serial.portPath(port) +
                                                 ") is used without a UUCP lock file, " + why +
                                                 "; it is still held exclusively");

    watch.manager.ready();
    watch.events.ready(state.derived.comDevice, sys.serial.portPath(port));
    OnCallRunner onCall(watch.processes, watch.events, options.notify.onCall, true);
    // Every wait reaps the on-call programs as they end and keeps their time limit,
    // the error trap's pauses included.
    const AttendedWhileWaiting attended(watch.stop, onCall);
    Notifier notifier{watch.events, onCall, options.notify};
    watchCalls(watch, state, notifier);

    // Stopping: the modem channel is closed (DTR drops, the locks go) by now.
    watch.manager.stopping();
    onCall.poll();
    watch.events.stopped();
    return 0;
}

}  // namespace zv
