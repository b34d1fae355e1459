#include "app/watch_command.hpp"

#include <optional>
#include <string>

#include "app/base_name.hpp"
#include "base/cp437.hpp"
#include "base/error_messages.hpp"
#include "notify/received_call_log.hpp"
#include "platform/close_everything.hpp"
#include "platform/files/open_if_there.hpp"
#include "settings/config_file.hpp"

namespace zv {
namespace {

// Reads the configuration into `settings`. False when there is none or it cannot be
// read, with the reason on the error stream.
bool configRead(WatchServices& watch, const std::string& configName, SettingsValues& settings) {
    try {
        FailAtOnce failAtOnce;
        // A missing file is not made here, as the full-screen program makes it: an
        // empty one names no port, and the next start would fail the same way.
        const std::optional<FileHandle> there = openIfThere(watch.files, failAtOnce, configName);
        if (!there) {
            watch.errors << "zadovazi: there is no configuration file " << cp437ToUtf8(configName)
                         << " in this folder: make it first with SETTINGS in the full-screen program "
                            "(zadovazi, run in this folder)\n";
            return false;
        }
        watch.files.close(*there);
        loadConfig(watch.files, failAtOnce, configName, settings);
    } catch (const PlatformError& failure) {
        closeEverything(watch.files, watch.serial);
        watch.errors << "zadovazi: cannot read the configuration file " << cp437ToUtf8(configName) << ": "
                     << failureText(failure) << "\n";
        return false;
    }
    return true;
}

// True when the settings give the watch mode nothing it can work with, with the
// reason on the error stream.
bool settingsRefused(WatchServices& watch, const ProgramState& state, const NotifyOptions& options,
                     const std::string& configName) {
    // With no rings to count every quiet spell would be a call: nobody is there to
    // see the settings are wrong, so the run does not start.
    if (state.derived.ringCount < 1) {
        watch.errors << "zadovazi: RING COUNT is '" << cp437ToUtf8(state.settings[Setting::RingCount])
                     << "' in the settings: set it to 1 or more\n";
        closeEverything(watch.files, watch.serial);
        return true;
    }
    if (options.logCalls && noLogNamed(state.derived.logFileName)) {
        closeEverything(watch.files, watch.serial);
        watch.errors << "zadovazi: --log-calls (ZADOVAZI_LOG_CALLS=1) needs a call log, and " << cp437ToUtf8(configName)
                     << " names none: set LOG FILE NAME in SETTINGS, or leave --log-calls out\n";
        return true;
    }
    return false;
}

}  // namespace

int runWatch(WatchServices& watch, ProgramState& state, const Options& options) {
    state.configBaseName = configBaseName(options.baseNameText);
    const std::string configName = configFileName(state.configBaseName);
    if (!configRead(watch, configName, state.settings)) return WatchStartFailed;
    state.calls.callCount = 0;
    state.derived = deriveSettings(state.settings);
    if (settingsRefused(watch, state, options.notify, configName)) return WatchStartFailed;
    return watchForCalls(watch, state.derived, state.calls, options.notify);
}

}  // namespace zv
