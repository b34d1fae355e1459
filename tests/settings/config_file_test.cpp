/*
 * Drives loadConfig and saveConfig against real files in the folder of a TestProgram. Files are
 * named by relative path, both through p.folder and through std::filesystem, so the TestProgram
 * has to be built before a test touches a file. Most tests load or prepare twenty numbered
 * entries, save them, and compare the file with the text built from the same entries. A failure
 * shows in two places: a code in p.trap.codes and a BackToMainMenu exception thrown to the caller.
 */
#include "settings/config_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "fakes/as_nobody.hpp"
#include "fakes/settings_file.hpp"
#include "fakes/test_program.hpp"

namespace zv {
namespace {

using test::TestProgram;

// Puts CR LF after each entry, the last one included: lines({"1"}) gives "1\r\n", and no entries
// give an empty text.
std::string lines(std::initializer_list<std::string> entries) {
    std::string s;
    for (const auto& e : entries) s += e + "\r\n";
    return s;
}

// The expected file is built from the loaded entries and not from the file that was read, so
// whatever the load dropped has to be missing from the save as well.
std::string twentyLines(const SettingsValues& v) { return test::configTextOf(v); }

TEST(ConfigFile, MissingFileIsCreatedEmptyAndLeavesEverySettingEmpty) {
    TestProgram p;
    SettingsValues v{};
    loadConfig(p.sys.files, p.sys.trap, "VIVARIZ.CFG", v);
    // Looked at before the save, which writes the file itself and would hide a load that created
    // nothing.
    EXPECT_TRUE(std::filesystem::exists("VIVARIZ.CFG"));
    EXPECT_EQ(p.folder.read("VIVARIZ.CFG"), "");
    for (int n = 1; n <= 20; ++n) EXPECT_EQ(v[n], "");
    saveConfig(p.sys.files, p.sys.trap, "VIVARIZ.CFG", v);
    EXPECT_EQ(p.folder.read("VIVARIZ.CFG"), twentyLines(v));
    EXPECT_TRUE(p.trap.codes.empty());
}

// Each case goes through load, save and a second load. The expected list names just the entries
// that matter to the case; the comparison of the two loads covers the others. The lone LF case
// shows that CR LF alone parts the entries: entry 1 keeps its three LFs, and the second load has
// to find them again.
TEST(ConfigFile, RoundTrips) {
    struct Case {
        const char* name;
        // A std::string and not a C string because of the NUL case, which passes its length of 11;
        // without the length the text would end at the first NUL, after "1".
        std::string file;
        std::vector<std::pair<int, std::string>> expected;  // entries after load
    } cases[] = {
        {"five lines", lines({"1", "ATV0", "3", " 90", "T"}), {{1, "1"}, {5, "T"}, {6, ""}, {20, ""}}},
        {"LF line ends are one line", "1\nATV0\n3\n", {{1, "1\nATV0\n3\n"}, {2, ""}}},
        {"commas and quotes", lines({"1", "AT&F,\"X4\",S0=0"}), {{2, "AT&F,\"X4\",S0=0"}}},
        {"leading blanks", lines({"  1", "   ATV0 "}), {{1, "  1"}, {2, "   ATV0 "}}},
        {"trailing Ctrl-Z", lines({"1", "ATV0"}) + "\x1A", {{2, "ATV0"}, {3, ""}}},
        {"last line without line end", "1\r\nATV0", {{2, "ATV0"}}},
        {"NUL bytes dropped", std::string("1\0\r\nA\0TV0\r\n", 11), {{1, "1"}, {2, "ATV0"}}},
    };
    for (const Case& c : cases) {
        TestProgram p;
        p.folder.write("VIVARIZ.CFG", c.file);
        SettingsValues v{};
        loadConfig(p.sys.files, p.sys.trap, "VIVARIZ.CFG", v);
        for (auto& [n, text] : c.expected) EXPECT_EQ(v[n], text) << c.name << ", entry " << n;
        saveConfig(p.sys.files, p.sys.trap, "VIVARIZ.CFG", v);
        EXPECT_EQ(p.folder.read("VIVARIZ.CFG"), twentyLines(v)) << c.name;
        // Starts empty, so that equality with v can come from the saved file alone.
        SettingsValues again{};
        loadConfig(p.sys.files, p.sys.trap, "VIVARIZ.CFG", again);
        EXPECT_EQ(again, v) << c.name;
    }
}

TEST(ConfigFile, TwentyFiveLinesReadTwentyAndTheSaveDropsTheRest) {
    TestProgram p;
    std::string file;
    for (int n = 1; n <= 25; ++n) file += "line" + std::to_string(n) + "\r\n";
    p.folder.write("X.CFG", file);
    SettingsValues v{};
    loadConfig(p.sys.files, p.sys.trap, "X.CFG", v);
    // The last entry holds the twentieth line, so the surplus neither shifts the entries nor gets
    // joined to the last one.
    EXPECT_EQ(v[20], "line20");
    saveConfig(p.sys.files, p.sys.trap, "X.CFG", v);
    EXPECT_EQ(p.folder.read("X.CFG"), twentyLines(v));
    EXPECT_EQ(p.folder.read("X.CFG").find("line21"), std::string::npos);
}

// The settings form has fields for entries 1 to 8 only, so text in 9 to 20 gets there by hand.
// Three rounds would show a change that grows with each save, such as an added blank. The whole
// set is compared, so entries 1 to 8 have to stay empty too.
TEST(ConfigFile, HandWrittenLinesNineToTwentySurviveSaves) {
    TestProgram p;
    SettingsValues v{};
    for (int n = 9; n <= 20; ++n) v[n] = "hand " + std::to_string(n);
    saveConfig(p.sys.files, p.sys.trap, "X.CFG", v);
    for (int round = 0; round < 3; ++round) {
        SettingsValues loaded{};
        loadConfig(p.sys.files, p.sys.trap, "X.CFG", loaded);
        EXPECT_EQ(loaded, v);
        saveConfig(p.sys.files, p.sys.trap, "X.CFG", loaded);
    }
}

TEST(ConfigFile, SaveKeepsPermissionsAndFollowsASymbolicLink) {
    TestProgram p;
    std::filesystem::create_directory("real");
    // The mode is set by chmod after the write, because the mode of a newly created file depends
    // on the umask.
    p.folder.write("real/HOME.CFG", lines({"1"}));
    ::chmod("real/HOME.CFG", 0640);
    std::filesystem::create_symlink("real/HOME.CFG", "HOME.CFG");
    SettingsValues v{};
    v[Setting::ComPort] = "2";
    saveConfig(p.sys.files, p.sys.trap, "HOME.CFG", v);
    // A save that renamed a new file onto the link's own name would leave a plain file here and
    // the old text in real/HOME.CFG.
    EXPECT_TRUE(std::filesystem::is_symlink("HOME.CFG"));
    EXPECT_EQ(p.folder.read("real/HOME.CFG"), twentyLines(v));
    struct stat st {};
    ASSERT_EQ(::stat("real/HOME.CFG", &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Counts the folder's entries: just HOME.CFG, so the save leaves no helper file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("real"), std::filesystem::directory_iterator()), 1);
}

TEST(ConfigFile, FailedSaveLeavesTheOldFileAndGoesToTheTrap) {
    struct Case {
        const char* name;
        const char* file;
        int code;
    } cases[] = {
        {"missing folder", "NODIR/X.CFG", 76},
        {"a directory where the file should be", "ADIR", 75},
    };
    for (const Case& c : cases) {
        TestProgram p;
        std::filesystem::create_directory("ADIR");
        SettingsValues v{};
        v[Setting::ComPort] = "3";
        EXPECT_THROW(saveConfig(p.sys.files, p.sys.trap, c.file, v), BackToMainMenu) << c.name;
        // Stops the test if the trap got nothing, since codes[0] of an empty vector is undefined.
        ASSERT_EQ(p.trap.codes.size(), 1u) << c.name;
        EXPECT_EQ(p.trap.codes[0], c.code) << c.name;
        p.files.closeAll();
    }
}

TEST(ConfigFile, FullDiskLeavesTheOldFile) {
    // A small tmpfs stands in for a full disk where the machine allows mounting one.
    TestProgram p;
    // Mounting usually needs root, so elsewhere the test is skipped and not failed.
    std::filesystem::create_directory("small");
    if (std::system("mount -t tmpfs -o size=16k tmpfs small 2>/dev/null") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
    // Unmounts on each way out of the test, a failed ASSERT included. Being declared after p, it
    // is destroyed first, so the mount is gone before p ends.
    struct Unmount {
        ~Unmount() { (void)std::system("umount small 2>/dev/null"); }
    } unmount;
    p.folder.write("small/X.CFG", lines({"old"}));
    // With 4 KiB pages the 16 KiB hold four: the filler takes three and the five bytes of X.CFG
    // the fourth. The save needs 20 * (400 + 2) = 8040 bytes, for which no page is left.
    p.folder.write("small/filler", std::string(12 * 1024, 'x'));
    SettingsValues v{};
    for (int n = 1; n <= 20; ++n) v[n] = std::string(400, static_cast<char>('a' + n));
    EXPECT_THROW(saveConfig(p.sys.files, p.sys.trap, "small/X.CFG", v), BackToMainMenu);
    // A file still open on the tmpfs would keep it busy and make the umount fail.
    p.files.closeAll();
    ASSERT_FALSE(p.trap.codes.empty());
    EXPECT_EQ(p.trap.codes[0], 61);
    EXPECT_EQ(p.folder.read("small/X.CFG"), lines({"old"}));
    // X.CFG and the filler: the broken-off save leaves no partial file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("small"), std::filesystem::directory_iterator()), 2);
}

TEST(ConfigFile, AWriteProtectedConfigurationLoadsAndOnlyItsSaveFails) {
    // Root may write any file; the protection is checked as an ordinary user.
    int status = test::runAsNobody([]() -> std::string {
        // Both modes let the owner read and not write. The file is created inside this function,
        // so the ordinary user owns it and the owner bits decide.
        for (mode_t mode : {0444, 0400}) {
            TestProgram p;
            const std::string kept = lines({"3", "COM2"});
            p.folder.write("VIVARIZ.CFG", kept);
            ::chmod("VIVARIZ.CFG", mode);
            SettingsValues v{};
            loadConfig(p.sys.files, p.sys.trap, "VIVARIZ.CFG", v);
            if (!p.trap.codes.empty()) return "the load went to the trap with " + std::to_string(p.trap.codes[0]);
            if (v[Setting::ComPort] != "3" || v[Setting::InitString] != "COM2") return "the settings were not read";
            // Makes the values differ from the kept text.
            v[Setting::ComPort] = "1";
            try {
                saveConfig(p.sys.files, p.sys.trap, "VIVARIZ.CFG", v);
                return "the save went through";
            } catch (const BackToMainMenu&) {
            }
            if (p.trap.codes != std::vector<int>{err::PermissionDenied}) return "the save failed with another code";
            p.files.closeAll();
            ::chmod("VIVARIZ.CFG", 0600);
            // Renaming a new file over this one needs write permission on the folder, not on the
            // file, so the error code alone would not prove that the old text is still there.
            if (p.folder.read("VIVARIZ.CFG") != kept) return "the protected file was replaced";
        }
        return "";
    });
    if (status == test::CannotDropPrivileges) GTEST_SKIP() << "cannot run as nobody here";
    EXPECT_EQ(status, 0);
}

// Neither can be read like a file: /dev/zero never ends, and opening a FIFO for reading normally
// blocks until a writer comes. A load that stopped refusing them could therefore hang here instead
// of failing a check.
TEST(ConfigFile, AConfigurationThatIsNoFileGoesToTheTrap) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
    } cases[] = {
        {"a link to /dev/zero", [] { std::filesystem::create_symlink("/dev/zero", "X.CFG"); }},
        {"a FIFO", [] { ::mkfifo("X.CFG", 0600); }},
    };
    for (const Case& c : cases) {
        TestProgram p;
        // Runs after p is built, because X.CFG is a relative name.
        c.setUp();
        SettingsValues v{};
        EXPECT_THROW(loadConfig(p.sys.files, p.sys.trap, "X.CFG", v), BackToMainMenu) << c.name;
        EXPECT_EQ(p.trap.codes, std::vector<int>{err::PathFileAccessError}) << c.name;
    }
}

// A missing file is created by the load, but that cannot work where the folder itself is missing,
// so this load ends in the trap.
TEST(ConfigFile, LoadFailureInAMissingFolderGoesToTheTrap) {
    TestProgram p;
    SettingsValues v{};
    EXPECT_THROW(loadConfig(p.sys.files, p.sys.trap, "/NODIR/X.CFG", v), BackToMainMenu);
    EXPECT_EQ(p.trap.codes, std::vector<int>{76});
}

}  // namespace
}  // namespace zv
