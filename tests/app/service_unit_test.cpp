// The service unit beside the program: what the unit promises the program and what
// the program needs of the unit must agree, or the service fails in ways no other
// test sees (a watchdog that kills a healthy notifier, locks it may not write).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/options.hpp"
#include "app/watch_command.hpp"
#include "platform/serial/uucp_lock.hpp"
#include "watch/watch_services.hpp"

namespace zv {
namespace {

using Settings = std::multimap<std::string, std::string>;

// The settings of one section of a unit in contrib/; a setting given again adds
// its values.
Settings unitSettings(const std::string& unit, const std::string& wanted = "[Service]") {
    std::ifstream in(std::string(ZADOVAZI_SOURCE_DIR) + "/contrib/" + unit);
    EXPECT_TRUE(in) << unit << " is in contrib/";
    Settings settings;
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            section = line;
            continue;
        }
        const auto eq = line.find('=');
        if (section == wanted && eq != std::string::npos) settings.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return settings;
}

Settings serviceSettings() { return unitSettings("zadovazi.service"); }

// The sandbox: every setting that is not about which line, folder or program.
Settings sandboxOf(Settings settings) {
    for (const char* own : {"ExecStart", "Environment", "EnvironmentFile", "WorkingDirectory", "StateDirectory"})
        settings.erase(own);
    return settings;
}

std::string only(const std::multimap<std::string, std::string>& settings, const std::string& name) {
    EXPECT_EQ(settings.count(name), 1u) << name;
    auto it = settings.find(name);
    return it == settings.end() ? "" : it->second;
}

TEST(ServiceUnit, TheWatchdogTimeLeavesRoomForTheHeartbeat) {
    const auto settings = serviceSettings();
    EXPECT_EQ(only(settings, "Type"), "notify") << "the program tells READY=1 itself";
    EXPECT_EQ(only(settings, "NotifyAccess"), "main") << "and no on-call program may";
    const double watchdog = std::stod(only(settings, "WatchdogSec"));
    // A wait feeds the watchdog every third of its time, which leaves a late wake-up
    // of a busy machine room not to count as a hang; the pings, at most one a second,
    // come that often.
    EXPECT_DOUBLE_EQ(heartbeatInterval(watchdog), watchdog / 3);
    EXPECT_GE(heartbeatInterval(watchdog), 1.0);
}

TEST(ServiceUnit, TheServiceMayWriteItsLockFilesAndItsFolder) {
    const auto settings = serviceSettings();
    ASSERT_EQ(only(settings, "ProtectSystem"), "strict") << "this test is about what strict leaves writable";
    std::vector<std::string> writable;
    for (auto [it, end] = settings.equal_range("ReadWritePaths"); it != end; ++it) {
        std::istringstream paths(it->second);
        for (std::string p; paths >> p;) writable.push_back(p);
    }
    // The lock folder the program uses when none is named, as it resolves here
    // (/var/lock is a link to /run/lock on Debian).
    const std::string lockDir = lockDirectory([](const char*) -> const char* { return nullptr; });
    std::error_code error;
    const std::string resolved =
        std::filesystem::exists(lockDir, error) ? std::filesystem::canonical(lockDir).string() : "/run/lock";
    EXPECT_NE(std::find(writable.begin(), writable.end(), resolved), writable.end()) << resolved;
    EXPECT_EQ(only(settings, "WorkingDirectory"), "/var/lib/" + only(settings, "StateDirectory"))
        << "the settings and the call log are in the folder the service may write";
    EXPECT_EQ(only(settings, "UMask"), "0077") << "the call log is private";
    EXPECT_NE(only(settings, "ExecStart").find(" --watch"), std::string::npos);
}

// Whatever the settings refuse at the start ends with a status of its own, which
// the units never restart on: no loop of one error line every RestartSec.
TEST(ServiceUnit, AStartTheSettingsRefuseIsNotStartedAgain) {
    for (const char* unit : {"zadovazi.service", "zadovazi@.service"}) {
        SCOPED_TRACE(unit);
        const auto settings = unitSettings(unit);
        std::istringstream statuses(only(settings, "RestartPreventExitStatus"));
        std::vector<int> listed;
        for (int status = 0; statuses >> status;) listed.push_back(status);
        for (int status : {WatchStartFailed, UsageExitStatus})
            EXPECT_NE(std::find(listed.begin(), listed.end(), status), listed.end()) << status;
        EXPECT_EQ(std::find(listed.begin(), listed.end(), WatchPortBusy), listed.end())
            << "a port another program holds is tried again";
        EXPECT_EQ(only(settings, "Restart"), "on-failure");
    }
}

// One unit per modem: bound to its device, with a folder, settings and defaults
// of its own, and the single service's sandbox, line for line.
TEST(ServiceUnit, TheLineUnitIsTheServiceOnItsOwnDevice) {
    const auto line = unitSettings("zadovazi@.service");
    const auto unit = unitSettings("zadovazi@.service", "[Unit]");
    EXPECT_EQ(only(unit, "BindsTo"), "dev-%i.device") << "stopped when the modem goes";
    EXPECT_EQ(only(unit, "After"), "dev-%i.device");
    EXPECT_EQ(only(unitSettings("zadovazi@.service", "[Install]"), "WantedBy"), "multi-user.target")
        << "the udev rule starts it when the modem appears";
    EXPECT_EQ(only(line, "StateDirectory"), "zadovazi/%I");
    EXPECT_EQ(only(line, "WorkingDirectory"), "/var/lib/zadovazi/%I");
    EXPECT_EQ(only(line, "EnvironmentFile"), "-/etc/default/zadovazi@%i");
    const std::string devices = only(line, "Environment");
    for (const char* port :
         {"ZADOVAZI_COM1=/dev/%I", "ZADOVAZI_COM2=/dev/%I", "ZADOVAZI_COM3=/dev/%I", "ZADOVAZI_COM4=/dev/%I"})
        EXPECT_NE(devices.find(port), std::string::npos) << port;
    EXPECT_EQ(only(line, "ExecStart"), only(serviceSettings(), "ExecStart"));
    EXPECT_EQ(sandboxOf(line), sandboxOf(serviceSettings())) << "the same sandbox and the same rating";
}

// The purge for the timer: the service's folder, the same rule as PURGE, a year
// kept, once a month, without a device or the network.
TEST(ServiceUnit, ThePurgeRunsMonthlyOnTheServicesLog) {
    const auto purge = unitSettings("zadovazi-purge.service");
    EXPECT_EQ(only(purge, "Type"), "oneshot");
    EXPECT_EQ(only(purge, "ExecStart"), "/usr/bin/zadovazi --purge-older-than 365");
    EXPECT_EQ(only(purge, "WorkingDirectory"), only(serviceSettings(), "WorkingDirectory"));
    EXPECT_EQ(only(purge, "User"), only(serviceSettings(), "User")) << "the log's owner purges it";
    EXPECT_EQ(only(purge, "UMask"), "0077");
    EXPECT_EQ(only(purge, "PrivateDevices"), "yes");
    EXPECT_EQ(only(purge, "PrivateNetwork"), "yes");
    for (const char* name : {"zadovazi-purge.timer", "zadovazi-purge@.timer"}) {
        SCOPED_TRACE(name);
        const auto timer = unitSettings(name, "[Timer]");
        EXPECT_EQ(only(timer, "OnCalendar"), "monthly");
        EXPECT_EQ(only(timer, "Persistent"), "true") << "a month missed while the machine was off comes at the boot";
    }
    // A line's purge works on that line's folder, as the line's unit does.
    const auto linePurge = unitSettings("zadovazi-purge@.service");
    EXPECT_EQ(only(linePurge, "WorkingDirectory"), only(unitSettings("zadovazi@.service"), "WorkingDirectory"));
    EXPECT_EQ(only(linePurge, "ExecStart"), only(purge, "ExecStart"));
    EXPECT_EQ(sandboxOf(linePurge), sandboxOf(purge));
}

}  // namespace
}  // namespace zv
