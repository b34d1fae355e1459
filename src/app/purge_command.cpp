/*
 * Runs a log purge from the command line, with the result on one stream and the reasons for
 * failure on the other. The configuration is read first, since the settings say which log to
 * purge; a missing configuration or an unnamed log ends the run before any log is touched. The
 * cutoff date is kept as text, because the closing message shows it as well as the purge using it.
 */
#include "app/purge_command.hpp"

#include <chrono>
#include <optional>

#include "app/base_name.hpp"
#include "base/cp437.hpp"
#include "base/error_messages.hpp"
#include "log/date_key.hpp"
#include "log/log_purge.hpp"
#include "notify/received_call_log.hpp"
#include "platform/files/open_if_there.hpp"
#include "settings/config_file.hpp"
#include "settings/derived_settings.hpp"

namespace zv {
std::string purgeCutoffDate(const PurgeRequest& request, const LocalTime& today) {
    // A negative olderThanDays means that no age was given, so the date asked for goes back as it
    // is; 0 days gives today.
    if (request.olderThanDays < 0) return request.before;
    using namespace std::chrono;
    const year_month_day now{year{today.year}, month{static_cast<unsigned>(today.month)},
                             day{static_cast<unsigned>(today.day)}};
    // Going through sys_days counts real calendar days across month ends and leap years: 30 days
    // before March 15, 2024 is February 14, which comes out as 02-14-24.
    const year_month_day then{sys_days{now} - days{request.olderThanDays}};
    LocalTime cutoff;
    cutoff.year = static_cast<int>(then.year());
    cutoff.month = static_cast<int>(static_cast<unsigned>(then.month()));
    cutoff.day = static_cast<int>(static_cast<unsigned>(then.day()));
    return shortDateText(cutoff);
}

int runPurgeCommand(Files& files, Clock& clock, const Options& options, std::ostream& out, std::ostream& errors) {
    const std::string configName = configFileName(configBaseName(options.baseNameText));
    FailAtOnce failAtOnce;
    SettingsValues settings;
    try {
        const std::optional<FileHandle> there = openIfThere(files, failAtOnce, configName);
        if (!there) {
            errors << "zadovazi: there is no configuration file " << cp437ToUtf8(configName)
                   << " in this folder, so no call log to purge: run the purge in the folder of the settings\n";
            return ConfigExitStatus;
        }
        // The open only showed that the file is there; loadConfig is given the name, not this
        // handle.
        files.close(*there);
        loadConfig(files, failAtOnce, configName, settings);
    } catch (const PlatformError& failure) {
        // The failure may have come while the file was still open.
        files.closeAll();
        errors << "zadovazi: cannot read the configuration file " << cp437ToUtf8(configName) << ": "
               << failureText(failure) << "\n";
        return ConfigExitStatus;
    }
    const std::string logName = deriveSettings(settings).logFileName;
    if (noLogNamed(logName)) {
        errors << "zadovazi: " << cp437ToUtf8(configName)
               << " names no call log to purge: set LOG FILE NAME in SETTINGS\n";
        return ConfigExitStatus;
    }

    // The caller must have set options.purge before this command is run.
    const std::string date = purgeCutoffDate(*options.purge, clock.now());
    // The purge without the error screen: a failure leaves the log as it was and
    // no TEMP.LOG beside it.
    const PurgeOutcome outcome = purgeLogFile(files, logName, cutoffKey(date));
    // A log not made yet (no call logged so far) holds nothing to purge: the monthly
    // timer on a fresh install is no failure.
    if (outcome.failure && outcome.failure->code() == err::FileNotFound && !files.stamp(logName)) {
        files.closeAll();
        out << cp437ToUtf8(logName) << ": no call log yet, nothing to purge\n";
        return 0;
    }
    // FileNotFound also ends here when the log itself exists.
    if (outcome.failure) {
        files.closeAll();
        errors << "zadovazi: cannot purge the call log: " << failureText(*outcome.failure)
               << "; the log is as it was\n";
        return 1;
    }
    const PurgeCount& count = outcome.count;
    // With 120 lines read and 100 kept, this reports 100 lines kept and 20 removed.
    out << cp437ToUtf8(logName) << ": " << count.kept << (count.kept == 1 ? " line" : " lines") << " kept, "
        << count.read - count.kept << " removed (entries dated before " << date << ")\n";
    return 0;
}

}  // namespace zv
