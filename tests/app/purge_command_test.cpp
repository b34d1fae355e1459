// PURGE from the command line: the settings' call log, the PURGE rule, counts on
// standard output, and a log left as it was by every refusal and failure.
#include "app/purge_command.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "fakes/fake_clock.hpp"
#include "fakes/file_size_limit.hpp"
#include "fakes/open_descriptors.hpp"
#include "fakes/settings_file.hpp"
#include "fakes/test_program.hpp"
#include "platform/files/posix_files.hpp"

namespace zv {
namespace {

using test::FakeClock;
using test::WorkFolder;

// A log line dated MM-DD-YY in columns 53-60.
std::string entry(const std::string& date, const std::string& who = "MOM") {
    return who + std::string(52 - who.size(), ' ') + date + "  10:00:00  3 RINGS\r\n";
}

using test::openDescriptors;

struct PurgeRig {
    WorkFolder folder;
    FakeClock clock{12 * 3600.0, 2027, 1, 4};
    PosixFiles files;
    Options options;
    std::ostringstream out, errors;

    PurgeRig() {
        writeConfig("CALLS.LOG");
        options.baseNameText = "/home";
    }
    void writeConfig(const std::string& logName) {
        folder.write("HOME.CFG", test::configTextOf(test::settingsWith({{Setting::ComPort, "1"},
                                                                        {Setting::InitString, "ATV0"},
                                                                        {Setting::RingCount, "1"},
                                                                        {Setting::CallWait, "5"},
                                                                        {Setting::PhoneType, "T"},
                                                                        {Setting::PagerNumber, "5551234"},
                                                                        {Setting::LogFileName, logName},
                                                                        {Setting::DialerFileName, "DIALER.DAT"}})));
    }
    int run(PurgeRequest request) {
        options.purge = request;
        return runPurgeCommand(files, clock, options, out, errors);
    }
};

TEST(PurgeCommand, TheCutoffIsTheDateAskedForOrTheDateThatManyDaysAgo) {
    const LocalTime today{.year = 2027, .month = 1, .day = 4};
    EXPECT_EQ(purgeCutoffDate({.before = "03-15-90"}, today), "03-15-90");
    EXPECT_EQ(purgeCutoffDate({.before = {}, .olderThanDays = 0}, today), "01-04-27");
    EXPECT_EQ(purgeCutoffDate({.before = {}, .olderThanDays = 4}, today), "12-31-26") << "back over the new year";
    EXPECT_EQ(purgeCutoffDate({.before = {}, .olderThanDays = 365}, today), "01-04-26");
    const LocalTime march{.year = 2024, .month = 3, .day = 1};
    EXPECT_EQ(purgeCutoffDate({.before = {}, .olderThanDays = 1}, march), "02-29-24") << "a leap year's February";
}

// The PURGE rule: an entry dated on the day stays, one before it goes, a line
// without a date goes; the order stays, and so does the text after a Ctrl-Z.
TEST(PurgeCommand, PurgesTheSettingsLogAndSaysHowManyLinesStayedAndWent) {
    PurgeRig rig;
    rig.folder.write("CALLS.LOG", entry("01-03-26", "OLD") + entry("01-04-26", "ON THE DAY") + "short\r\n" +
                                      entry("06-30-26", "NEW") +
                                      "\x1a"
                                      "after\r\n");
    EXPECT_EQ(rig.run({.before = {}, .olderThanDays = 365}), 0) << rig.errors.str();
    EXPECT_EQ(rig.folder.read("CALLS.LOG"), entry("01-04-26", "ON THE DAY") + entry("06-30-26", "NEW") +
                                                "\x1a"
                                                "after\r\n");
    EXPECT_EQ(rig.out.str(), "CALLS.LOG: 2 lines kept, 2 removed (entries dated before 01-04-26)\n");
    EXPECT_EQ(rig.errors.str(), "");
    EXPECT_FALSE(rig.folder.exists("TEMP.LOG"));

    PurgeRig one;
    one.folder.write("CALLS.LOG", entry("03-15-90"));
    EXPECT_EQ(one.run({.before = "03-15-90"}), 0);
    EXPECT_EQ(one.out.str(), "CALLS.LOG: 1 line kept, 0 removed (entries dated before 03-15-90)\n");
}

// Each refusal names what is missing and leaves every file as it was; a failed
// purge names the file and the system's reason in the error table's words.
TEST(PurgeCommand, RefusalsAndFailuresLeaveTheLogAsItWas) {
    struct Case {
        const char* what;
        std::function<void(PurgeRig&)> arrange;
        int status;
        std::string says;
    } cases[] = {
        {"no settings", [](PurgeRig& r) { std::filesystem::remove(r.folder / "HOME.CFG"); }, ConfigExitStatus,
         "zadovazi: there is no configuration file HOME.CFG in this folder, so no call log to purge"},
        {"settings that cannot be read",
         [](PurgeRig& r) {
             std::filesystem::remove(r.folder / "HOME.CFG");
             std::filesystem::create_directory(r.folder / "HOME.CFG");
         },
         ConfigExitStatus, "zadovazi: cannot read the configuration file HOME.CFG: HOME.CFG: is a directory"},
        {"no log named", [](PurgeRig& r) { r.writeConfig("  "); }, ConfigExitStatus,
         "zadovazi: HOME.CFG names no call log to purge: set LOG FILE NAME in SETTINGS"},
        {"a folder at the log's name",
         [](PurgeRig& r) {
             r.writeConfig("DIR.LOG");
             std::filesystem::create_directory(r.folder / "DIR.LOG");
         },
         1, "zadovazi: cannot purge the call log: DIR.LOG: is a directory (PATH/FILE ACCESS ERROR, error 75)"},
        // Fails with the log open and its appends held off: both are let go.
        {"no name free for the temporary file",
         [](PurgeRig& r) {
             for (const char* name : {"TEMP.LOG", "TEMP1.LOG", "TEMP2.LOG", "TEMP3.LOG", "TEMP4.LOG", "TEMP5.LOG",
                                      "TEMP6.LOG", "TEMP7.LOG", "TEMP8.LOG", "TEMP9.LOG"})
                 std::filesystem::create_directory(r.folder / name);
         },
         1, "zadovazi: cannot purge the call log: CALLS.LOG: no free name for the purge's temporary file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PurgeRig rig;
        const std::string log = entry("01-01-90") + entry("01-01-27");
        rig.folder.write("CALLS.LOG", log);
        c.arrange(rig);
        const long open = openDescriptors();
        EXPECT_EQ(rig.run({.before = "01-01-27"}), c.status);
        EXPECT_EQ(openDescriptors(), open) << "no file is left open";
        const std::string said = rig.errors.str();
        EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(rig.out.str(), "");
        EXPECT_EQ(rig.folder.read("CALLS.LOG"), log);
    }
}

// A log not made yet holds nothing to purge: the monthly timer on a fresh install
// ends well, and makes no file.
TEST(PurgeCommand, ALogNotMadeYetIsNothingToPurge) {
    PurgeRig rig;
    rig.writeConfig("MISSING.LOG");
    EXPECT_EQ(rig.run({.before = "01-01-27"}), 0);
    EXPECT_EQ(rig.out.str(), "MISSING.LOG: no call log yet, nothing to purge\n");
    EXPECT_EQ(rig.errors.str(), "");
    EXPECT_FALSE(rig.folder.exists("MISSING.LOG"));
    EXPECT_FALSE(rig.folder.exists("TEMP.LOG"));
}

// Nobody answers TRY AGAIN? here, so a purge that fails half-way takes its
// temporary file away again: the folder holds the log as it was and nothing else.
TEST(PurgeCommand, ADiskThatFillsHalfWayLeavesNoTemporaryFile) {
    PurgeRig rig;
    std::string log;
    for (int i = 0; i < 200; ++i) log += entry("01-01-27");
    rig.folder.write("CALLS.LOG", log);
    int status = 0;
    {
        test::FileSizeLimit limit(4096);
        status = rig.run({.before = "01-01-27"});
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(rig.folder.read("CALLS.LOG"), log);
    EXPECT_FALSE(rig.folder.exists("TEMP.LOG"));
    EXPECT_NE(rig.errors.str().find("the log is as it was"), std::string::npos) << rig.errors.str();
}

}  // namespace
}  // namespace zv
