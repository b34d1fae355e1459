// The service unit beside the program: what the unit promises the program and what
// the program needs of the unit must agree, or the service fails in ways no other
// test sees (a watchdog that kills a healthy notifier, locks it may not write).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/watch_services.hpp"
#include "platform/serial/uucp_lock.hpp"

namespace zv {
namespace {

// The [Service] settings of the unit; a setting given again adds its values.
std::multimap<std::string, std::string> serviceSettings() {
    std::ifstream in(std::string(ZADOVAZI_SOURCE_DIR) + "/contrib/zadovazi.service");
    EXPECT_TRUE(in) << "the unit is in contrib/";
    std::multimap<std::string, std::string> settings;
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            section = line;
            continue;
        }
        const auto eq = line.find('=');
        if (section == "[Service]" && eq != std::string::npos)
            settings.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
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

}  // namespace
}  // namespace zv
