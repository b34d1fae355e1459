/*
 * Takes the port from the configuration file, checks that it can be used, has the modem there
 * probed and prints the report. The settings read by loadSettings pass through deriveSettings,
 * which yields the port, the device and the present initialization string. Findings go to one
 * stream and reasons for failing to the other, and each failure told there ends with status 1.
 */
#include "app/probe_mode.hpp"

#include "app/base_name.hpp"
#include "base/cp437.hpp"
#include "base/error_messages.hpp"
#include "base/error_trap.hpp"
#include "modem/modem_probe.hpp"
#include "modem/port_reason.hpp"
#include "platform/close_everything.hpp"
#include "platform/files/open_if_there.hpp"
#include "settings/config_file.hpp"
#include "settings/derived_settings.hpp"

namespace zv {
namespace {

// Outside bytes as glyphs of the terminal's character set.
std::string shown(const std::string& text) { return cp437ToLocaleText(text); }

// The settings ACTIVATE would use; false, with the reason told, when there are none.
bool loadSettings(ProbeServices& probe, const Options& options, SettingsValues& settings) {
    const std::string configName = configFileName(configBaseName(options.baseNameText));
    try {
        FailAtOnce failAtOnce;
        // This handle only answers whether the file exists; it is closed again because loadConfig
        // is given the name, not the handle.
        const std::optional<FileHandle> there = openIfThere(probe.files, failAtOnce, configName);
        if (!there) {
            probe.errors << "zadovazi: there is no configuration file " << shown(configName)
                         << " in this folder: choose the COMM PORT in SETTINGS first\n";
            return false;
        }
        probe.files.close(*there);
        loadConfig(probe.files, failAtOnce, configName, settings);
    } catch (const PlatformError& failure) {
        // The failure may have come while a file was open, so all are closed before the reason is
        // told.
        probe.files.closeAll();
        probe.errors << "zadovazi: cannot read the configuration file " << shown(configName) << ": "
                     << shown(errorMessage(failure.code()) + " (" + failure.what() + ")") << "\n";
        return false;
    }
    return true;
}

}  // namespace

int runProbe(ProbeServices& probe, const Options& options) {
    SettingsValues settings{};
    if (!loadSettings(probe, options, settings)) return 1;
    const DerivedSettings derived = deriveSettings(settings);
    const int port = derived.comPort;
    // portPath is asked only for ports 1 to 4. An empty path then shortens the messages below:
    // port 2 may read "COM2 (/dev/ttyS1)", port 7 just "COM7".
    const std::string path = port >= 1 && port <= 4 ? probe.serial.portPath(port) : "";
    const std::string named = "COM" + std::to_string(port) + (path.empty() ? "" : " (" + shown(path) + ")");
    if (!probe.serial.portAvailable(port)) {
        // A port of the table says why in the system's words (missing, not a terminal).
        const std::string why = path.empty() ? "" : ": " + shown(unavailableReason(probe.serial, port));
        closeEverything(probe.files, probe.serial);
        probe.errors << "zadovazi: " << named << " is not available" << why
                     << ": set COMM PORT to 1-4 in the settings and point ZADOVAZI_COMn at the modem's device\n";
        return 1;
    }

    // Flushed so that the port's name shows before the probe, which can wait seconds for the
    // modem.
    probe.out << "PORT: " << named << "\n" << std::flush;
    const ProbeReport report = probeModem(probe.serial, probe.clock, port, derived.comDevice);
    // The present string goes in before the last line, so that the report's own ending stays last.
    // The test for an empty list keeps end() - 1 valid.
    std::vector<std::string> text = probeText(report);
    if (report.failure.empty() && !text.empty())
        text.insert(text.end() - 1,
                    "IN THE SETTINGS NOW: " + (derived.initString.empty() ? "(nothing)" : derived.initString));
    for (const std::string& line : text) probe.out << shown(line) << "\n";
    probe.out << std::flush;
    // The report's lines are already printed by now, so whatever was found before a failure is
    // still shown.
    if (!report.failure.empty()) {
        probe.errors << "zadovazi: " << shown(path.empty() ? named : path) << ": " << shown(report.failure) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace zv
