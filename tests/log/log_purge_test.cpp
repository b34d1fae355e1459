#include "log/log_purge.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "fakes/case_name.hpp"
#include "fakes/test_program.hpp"
#include "log/date_key.hpp"
#include "log_text.hpp"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

const std::string L89 = logEntry("OLD YEAR", "12-31-89");
const std::string L90 = logEntry("ON THE DAY", "03-15-90");
const std::string L90b = logEntry("DAY AFTER", "03-16-90");
const std::string L00 = logEntry("YEAR 00", "01-01-00");
const std::string L91 = logEntry("NEXT YEAR", "01-01-91");
const std::string Short = "SHORT LINE OF FEWER THAN 53 CHARACTERS";

struct LogPurge : ::testing::Test {
    TestProgram t;
    PurgeCount purge(const std::string& log, const std::string& date, Files* files = nullptr) {
        return purgeLogFile(files ? *files : t.files, t.trap, log, cutoffKey(date));
    }
    bool exists(const std::string& name) { return fs::exists(fs::symlink_status(name)); }
    // The temporary file a purge of the log would make, made and removed again.
    std::string tempNameFor(const std::string& log) {
        FileHandle h = t.files.openInput(log, LineEnds::CrOrLf);
        const PurgeTemp temp = createPurgeTemp(t.files, h, log);
        t.files.close(temp.handle);
        t.files.remove(temp.name);
        t.files.close(h);
        return temp.name;
    }
};

TEST_F(LogPurge, RemovesEntriesDatedBeforeTheDateAndKeepsTheOrder) {
    t.folder.write("CALLS.LOG", dosText({L89, L90b, Short, L00, "", L90, L91}));
    PurgeCount n = purge("CALLS.LOG", "03-15-90");
    EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L90b, L90, L91}));
    EXPECT_EQ(n.read, 7);
    EXPECT_EQ(n.kept, 3);
    EXPECT_FALSE(exists("TEMP.LOG"));
    EXPECT_TRUE(t.trap.codes.empty());
}

// Another copy of the program (the watch mode, a DIALER) logs a call while the log is
// purged: its line waits for the purged log and goes into it, never into the log the
// purge throws away.
TEST_F(LogPurge, ACallLoggedDuringThePurgeGoesIntoThePurgedLog) {
    // How many trapped steps a purge of this log takes: the last two put the purged
    // log in place and let go of the old one.
    t.folder.write("SAME.LOG", dosText({L89, L90, L91}));
    int steps = 0;
    t.trap.beforeEach = [&] { ++steps; };
    purge("SAME.LOG", "03-15-90");
    t.folder.write("CALLS.LOG", dosText({L89, L90, L91}));
    int opened[2], go[2];
    ASSERT_EQ(::pipe(opened), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        PosixFiles files;
        FileHandle h = files.openAppend("CALLS.LOG");  // the log as it was before the purge
        files.writeLine(h, L90b);
        char c = 'x';
        (void)!::write(opened[1], &c, 1);
        if (::read(go[0], &c, 1) != 1) ::_exit(1);
        files.close(h);  // the line goes in now, while the purge runs
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(opened[0], &c, 1), 1);
    int operations = 0;
    t.trap.beforeEach = [&] {
        // Once the purge has read the whole log and is about to put the purged one in
        // its place, the other copy's append comes, and is given time to go wherever
        // it would.
        if (++operations == steps - 1) {
            (void)!::write(go[1], "x", 1);
            ::usleep(200000);
        }
    };
    purge("CALLS.LOG", "03-15-90");
    int status = 0;
    ::waitpid(other, &status, 0);
    for (int fd : {opened[0], opened[1], go[0], go[1]}) ::close(fd);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L90, L91, L90b}));
}

TEST_F(LogPurge, DateWithoutYearRemovesOnlyUndatedLines) {
    t.folder.write("CALLS.LOG", dosText({L89, Short, L00, L91}));
    purge("CALLS.LOG", "03-15-  ");
    EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L89, L00, L91}));
}

TEST_F(LogPurge, EmptyLogBecomesAnEmptyFile) {
    t.folder.write("CALLS.LOG", "");
    purge("CALLS.LOG", "03-15-90");
    EXPECT_TRUE(fs::is_regular_file("CALLS.LOG"));
    EXPECT_EQ(fs::file_size("CALLS.LOG"), 0u);
    EXPECT_FALSE(exists("TEMP.LOG"));
}

TEST_F(LogPurge, SurvivingLinesKeepTheirBytesAndEndInCrLf) {
    const std::string high = logEntry("M\x81LLER \xE1\xFF\x1B[0m", "06-01-90", " \x80\xFE tail");
    const std::string withLf = logEntry("BEL\x07 TAB\t", "06-02-90");
    // The last line has no line end and a Ctrl-Z follows, as DOS editors leave it:
    // the line gets its CR LF and the Ctrl-Z stays at the end.
    t.folder.write("CALLS.LOG", L89 + "\r\n" + high + "\r\n" + withLf + "\r\n" + L91 + "\x1A");
    purge("CALLS.LOG", "03-15-90");
    EXPECT_EQ(t.folder.read("CALLS.LOG"), high + "\r\n" + withLf + "\r\n" + L91 + "\r\n\x1A");
}

TEST_F(LogPurge, ThePurgedLogKeepsTheLogsPermissions) {
    for (auto mode :
         {fs::perms::owner_read | fs::perms::owner_write,
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read}) {
        t.folder.write("CALLS.LOG", dosText({L89, L91}));
        fs::permissions("CALLS.LOG", mode);
        purge("CALLS.LOG", "03-15-90");
        EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L91}));
        EXPECT_EQ(fs::status("CALLS.LOG").permissions(), mode);
    }
}

TEST_F(LogPurge, LongLogIsStreamedWhole) {
    std::string text, expected;
    for (int i = 0; i < 3000; ++i) {
        const std::string& line = i % 3 == 0 ? L89 : L91;
        text += line + "\r\n";
        if (i % 3 != 0) expected += line + "\r\n";
    }
    t.folder.write("CALLS.LOG", text);
    EXPECT_EQ(purge("CALLS.LOG", "03-15-90").kept, 2000);
    EXPECT_EQ(t.folder.read("CALLS.LOG"), expected);
}

TEST_F(LogPurge, LogInAnotherDirectoryUsesTempFileBesideIt) {
    fs::create_directory("logs");
    t.folder.write("TEMP.LOG", "NOT OURS\r\n");  // a file of that name in the current directory
    t.folder.write("logs/CALLS.LOG", dosText({L89, L91}));
    EXPECT_EQ(tempNameFor("logs/CALLS.LOG"), "logs/TEMP.LOG");
    purge("logs/CALLS.LOG", "03-15-90");
    EXPECT_EQ(t.folder.read("logs/CALLS.LOG"), dosText({L91}));
    EXPECT_EQ(t.folder.read("TEMP.LOG"), "NOT OURS\r\n");
    EXPECT_FALSE(exists("logs/TEMP.LOG"));
}

TEST_F(LogPurge, LogNamedTempLogIsNotEmptiedByItsOwnPurge) {
    fs::create_directory("logs");
    for (std::string log : {"TEMP.LOG", "./TEMP.LOG", "logs/TEMP.LOG"}) {
        SCOPED_TRACE(log);
        t.folder.write(log, dosText({L89, L90, L00}));
        EXPECT_EQ(tempNameFor(log), directoryOf(log) + "TEMP1.LOG");
        purge(log, "03-15-90");
        EXPECT_EQ(t.folder.read(log), dosText({L90}));
        EXPECT_FALSE(exists(directoryOf(log) + "TEMP1.LOG"));
    }
}

TEST_F(LogPurge, LogNamedTempLogLeavesTheUsersOtherTempFilesAlone) {
    t.folder.write("TEMP.LOG", dosText({L89, L90}));
    t.folder.write("TEMP1.LOG", "THE USER'S OWN\r\n");
    fs::create_symlink("NOWHERE", "TEMP2.LOG");  // a broken link is taken too
    EXPECT_EQ(tempNameFor("TEMP.LOG"), "TEMP3.LOG");
    purge("TEMP.LOG", "03-15-90");
    EXPECT_EQ(t.folder.read("TEMP.LOG"), dosText({L90}));
    EXPECT_EQ(t.folder.read("TEMP1.LOG"), "THE USER'S OWN\r\n");
    EXPECT_TRUE(fs::is_symlink("TEMP2.LOG"));
    EXPECT_FALSE(exists("TEMP3.LOG"));
}

TEST_F(LogPurge, TempLogThatIsALinkToTheLogIsNotUsed) {
    t.folder.write("CALLS.LOG", dosText({L89, L90}));
    fs::create_symlink("CALLS.LOG", "TEMP.LOG");
    EXPECT_EQ(tempNameFor("CALLS.LOG"), "TEMP1.LOG");
    purge("CALLS.LOG", "03-15-90");
    EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L90}));
}

// A purge that must leave the user's files whole: the folder as set up, the log's
// name, and what the named files hold afterwards.
struct KeptCase {
    const char* what;
    std::function<void(WorkFolder&)> setUp;
    std::string log;
    std::vector<std::pair<std::string, std::string>> after;
    std::vector<std::string> links;  // names that must still be symbolic links
    std::vector<std::string> gone;   // names that must not be there afterwards
};

std::ostream& operator<<(std::ostream& os, const KeptCase& k) { return os << k.what; }

class KeptByPurge : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptByPurge, NothingIsLostOrSplit) {
    const KeptCase& k = GetParam();
    TestProgram t;
    k.setUp(t.folder);
    purgeLogFile(t.files, t.trap, k.log, cutoffKey("03-15-90"));
    EXPECT_TRUE(t.trap.codes.empty()) << k.what;
    for (const auto& [name, bytes] : k.after) EXPECT_EQ(t.folder.read(name), bytes) << k.what << ": " << name;
    for (const auto& name : k.links) EXPECT_TRUE(fs::is_symlink(name)) << k.what << ": " << name;
    for (const auto& name : k.gone) EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << k.what << ": " << name;
}

INSTANTIATE_TEST_SUITE_P(
    Purge, KeptByPurge,
    ::testing::Values(KeptCase{"a TEMP.LOG link is not written through",
                               [](WorkFolder& f) {
                                   f.write("CALLS.LOG", dosText({L89, L90}));
                                   f.write("precious.txt", "mine");
                                   fs::create_symlink("precious.txt", "TEMP.LOG");
                               },
                               "CALLS.LOG",
                               {{"CALLS.LOG", dosText({L90})}, {"precious.txt", "mine"}, {"TEMP1.LOG", ""}},
                               {"TEMP.LOG"},
                               {}},
                      KeptCase{"a TEMP.LOG that is a FIFO is not opened",
                               [](WorkFolder& f) {
                                   f.write("CALLS.LOG", dosText({L89, L90}));
                                   ::mkfifo("TEMP.LOG", 0600);
                               },
                               "CALLS.LOG",
                               {{"CALLS.LOG", dosText({L90})}},
                               {},
                               {}},
                      KeptCase{"a log reached through a link is purged where it is",
                               [](WorkFolder& f) {
                                   fs::create_directory("real");
                                   f.write("real/CALLS.LOG", dosText({L89, L90, L91}));
                                   fs::create_symlink("real/CALLS.LOG", "CALLS.LOG");
                               },
                               "CALLS.LOG",
                               {{"real/CALLS.LOG", dosText({L90, L91})}, {"TEMP.LOG", ""}, {"real/TEMP.LOG", ""}},
                               {"CALLS.LOG"},
                               {}},
                      KeptCase{"LF-only line ends end lines",
                               [](WorkFolder& f) { f.write("CALLS.LOG", L89 + "\n" + L90 + "\n" + L91 + "\n"); },
                               "CALLS.LOG",
                               {{"CALLS.LOG", dosText({L90, L91})}},
                               {},
                               {}},
                      KeptCase{
                          "mixed line ends",
                          [](WorkFolder& f) { f.write("CALLS.LOG", L90 + "\n" + L89 + "\r" + L91 + "\r\n" + L89); },
                          "CALLS.LOG",
                          {{"CALLS.LOG", dosText({L90, L91})}},
                          {},
                          {}},
                      KeptCase{"a line far longer than the read buffer is kept whole",
                               [](WorkFolder& f) {
                                   f.write("CALLS.LOG", L89 + "\r\n" + L90 + std::string(600000, 'y') + "\r\n" + L89);
                               },
                               "CALLS.LOG",
                               {{"CALLS.LOG", L90 + std::string(600000, 'y') + "\r\n"}},
                               {},
                               {}},
                      // A Ctrl-Z ends the text for every reader; what stands from it on is kept unchanged.
                      KeptCase{"a log ending in a Ctrl-Z and a NUL keeps them after the kept lines",
                               [](WorkFolder& f) {
                                   f.write("CALLS.LOG", dosText({L89, L90}) + std::string("\x1A\0", 2));
                               },
                               "CALLS.LOG",
                               {{"CALLS.LOG", dosText({L90}) + std::string("\x1A\0", 2)}},
                               {},
                               {}},
                      KeptCase{"lines after a Ctrl-Z in the middle are kept unchanged",
                               [](WorkFolder& f) {
                                   f.write("CALLS.LOG", dosText({L89, L91}) + "\x1A" + dosText({L89, L90}));
                               },
                               "CALLS.LOG",
                               {{"CALLS.LOG", dosText({L91}) + "\x1A" + dosText({L89, L90})}},
                               {},
                               {}},
                      KeptCase{"a TEMP.LOG left by an earlier purge is made anew",
                               [](WorkFolder& f) {
                                   f.write("CALLS.LOG", dosText({L89, L90}));
                                   f.write("TEMP.LOG", "HALF A LINE");
                               },
                               "CALLS.LOG",
                               {{"CALLS.LOG", dosText({L90})}},
                               {},
                               {"TEMP.LOG", "TEMP1.LOG"}},
                      KeptCase{"a TEMP.LOG that is another name of a file of the user's is not emptied",
                               [](WorkFolder& f) {
                                   f.write("CALLS.LOG", dosText({L89, L90}));
                                   f.write("precious.txt", "mine");
                                   fs::create_hard_link("precious.txt", "TEMP.LOG");
                               },
                               "CALLS.LOG",
                               {{"CALLS.LOG", dosText({L90})}, {"precious.txt", "mine"}},
                               {},
                               {"TEMP.LOG"}}),
    test::caseName<KeptCase>);

TEST_F(LogPurge, ThePurgedLogKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    t.folder.write("CALLS.LOG", dosText({L89, L90}));
    ASSERT_EQ(::chown("CALLS.LOG", 65534, 65534), 0);
    purge("CALLS.LOG", "03-15-90");
    struct stat st {};
    ASSERT_EQ(::stat("CALLS.LOG", &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

// Another user of the log's folder swaps TEMP.LOG for a link to a file of theirs
// at one moment of the purge; the real files otherwise.
enum class SwapMoment { BeforeItIsMade, BeforeOwnerAndMode, BeforeTheRename };

std::string nameOf(SwapMoment m) {
    const char* names[] = {"BeforeItIsMade", "BeforeOwnerAndMode", "BeforeTheRename"};
    return names[static_cast<int>(m)];
}

std::ostream& operator<<(std::ostream& os, SwapMoment m) { return os << nameOf(m); }

struct SwapsTempLog : PosixFiles {
    SwapMoment moment;
    std::optional<FileHandle> temp;
    explicit SwapsTempLog(SwapMoment m) : moment(m) {}
    void swap() {
        std::error_code ec;
        fs::rename("TEMP.LOG", "MOVED.LOG", ec);  // the purge's own file, when it is there
        fs::create_symlink("VICTIM", "TEMP.LOG");
    }
    std::optional<FileHandle> createNew(const std::string& name) override {
        if (moment == SwapMoment::BeforeItIsMade && name == "TEMP.LOG") swap();
        auto handle = PosixFiles::createNew(name);
        if (name == "TEMP.LOG") temp = handle;
        return handle;
    }
    void keepOwnerAndMode(FileHandle from, FileHandle to) override {
        if (moment == SwapMoment::BeforeOwnerAndMode) swap();
        PosixFiles::keepOwnerAndMode(from, to);
    }
    void close(FileHandle h) override {
        PosixFiles::close(h);
        if (moment == SwapMoment::BeforeTheRename && h == temp) swap();
    }
};

class TempLogSwapped : public ::testing::TestWithParam<SwapMoment> {};

TEST_P(TempLogSwapped, NothingOfTheirsIsFollowedOrGivenAwayNorPutInTheLogsPlace) {
    TestProgram t;
    const std::string log = dosText({L89, L90});
    t.folder.write("CALLS.LOG", log);
    t.folder.write("VICTIM", "THEIRS\r\n");
    fs::permissions("CALLS.LOG", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::permissions("VICTIM", fs::perms::owner_read | fs::perms::owner_write);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown("CALLS.LOG", 65534, 65534), 0);  // a purge by root of another user's log
    }

    SwapsTempLog files(GetParam());
    t.trap.answer(false);
    bool completed = true;
    try {
        purgeLogFile(files, t.trap, "CALLS.LOG", cutoffKey("03-15-90"));
    } catch (const BackToMainMenu&) {
        completed = false;
        files.closeAll();
    }

    EXPECT_EQ(t.folder.read("VICTIM"), "THEIRS\r\n");
    EXPECT_EQ(fs::status("VICTIM").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    struct stat victim {};
    ASSERT_EQ(::lstat("VICTIM", &victim), 0);
    EXPECT_EQ(victim.st_uid, ::geteuid());
    EXPECT_FALSE(fs::is_symlink("CALLS.LOG"));
    if (GetParam() == SwapMoment::BeforeItIsMade) {
        // The name taken since it was found free is passed over for the next one.
        EXPECT_TRUE(completed);
        EXPECT_TRUE(t.trap.codes.empty());
        EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L90}));
        EXPECT_FALSE(fs::exists("TEMP1.LOG"));
    } else {
        // The purge's file is no longer at its name: the log stays as it was.
        EXPECT_FALSE(completed);
        EXPECT_EQ(t.trap.codes, std::vector<int>{err::PathFileAccessError});
        EXPECT_EQ(t.folder.read("CALLS.LOG"), log);
    }
}

INSTANTIATE_TEST_SUITE_P(Purge, TempLogSwapped,
                         ::testing::Values(SwapMoment::BeforeItIsMade, SwapMoment::BeforeOwnerAndMode,
                                           SwapMoment::BeforeTheRename),
                         [](const auto& testCase) { return nameOf(testCase.param); });

TEST_F(LogPurge, MissingLogWritesNothing) {
    t.trap.answer(false);
    EXPECT_THROW(purge("CALLS.LOG", "03-15-90"), BackToMainMenu);
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::FileNotFound});
    EXPECT_FALSE(exists("TEMP.LOG"));
    EXPECT_FALSE(exists("CALLS.LOG"));
}

// The log as it was, after a purge that failed and was answered NO.
struct FailedPurge : LogPurge {
    const std::string before = dosText({L89, L90, L91});
    void SetUp() override { t.folder.write("CALLS.LOG", before); }
    void purgeAndAnswerNo(const std::string& log = "CALLS.LOG", Files* files = nullptr) {
        t.trap.answer(false);
        EXPECT_THROW(purge(log, "03-15-90", files), BackToMainMenu);
        (files ? *files : t.files).closeAll();  // as the main menu loop does after NO
    }
};

TEST_F(FailedPurge, TempLogThatCannotBeOpenedLeavesTheLog) {
    // TEMP.LOG is a directory and every other temporary name is taken.
    fs::create_directory("TEMP.LOG");
    for (int n = 1; n <= 9; ++n) t.folder.write("TEMP" + std::to_string(n) + ".LOG", "the user's");
    purgeAndAnswerNo();
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::PathFileAccessError});
    EXPECT_EQ(t.folder.read("CALLS.LOG"), before);
}

TEST_F(FailedPurge, FullDiskLeavesTheLog) {
    // Files may not grow past 100 bytes meanwhile: the temporary file fills the "disk".
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &small);
    purgeAndAnswerNo();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::DiskFull});
    EXPECT_EQ(t.folder.read("CALLS.LOG"), before);
}

// A small file system of its own, which the temporary file fills up.
struct SmallDisk : FailedPurge {
    bool mounted = false;
    void SetUp() override {
        fs::create_directory("small");
        mounted = ::mount("tmpfs", "small", "tmpfs", 0, "size=64k") == 0;
        if (!mounted) GTEST_SKIP() << "this machine does not allow mounting a small tmpfs";
    }
    void TearDown() override {
        if (mounted) ::umount2("small", MNT_DETACH);
    }
};

TEST_F(SmallDisk, FullDiskLeavesTheLog) {
    // A log of about 40 KB on a 64 KB disk: its copy does not fit beside it.
    std::string big;
    while (big.size() < 40000) big += L91 + "\r\n";
    t.folder.write("small/CALLS.LOG", big);
    ASSERT_EQ(t.folder.read("small/CALLS.LOG"), big);
    purgeAndAnswerNo("small/CALLS.LOG");
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::DiskFull});
    EXPECT_EQ(t.folder.read("small/CALLS.LOG"), big);
}

// Real files, except that renaming fails while told to.
struct RenameFails : PosixFiles {
    int failures = 0;
    void rename(const std::string& from, const std::string& to) override {
        if (failures > 0) {
            --failures;
            raise(err::PermissionDenied, to + ": rename refused");
        }
        PosixFiles::rename(from, to);
    }
};

TEST_F(FailedPurge, FailedRenameGoesToTheTrapAndLeavesTheLog) {
    RenameFails files;
    files.failures = 1;
    purgeAndAnswerNo("CALLS.LOG", &files);
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::PermissionDenied});
    EXPECT_EQ(t.folder.read("CALLS.LOG"), before);
    EXPECT_EQ(t.folder.read("TEMP.LOG"), dosText({L90, L91}));  // the surviving lines, flushed
}

TEST_F(FailedPurge, FailedRenameAndYesRenamesAgain) {
    RenameFails files;
    files.failures = 1;
    t.trap.answer(true);
    purge("CALLS.LOG", "03-15-90", &files);
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::PermissionDenied});
    EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L90, L91}));
    EXPECT_FALSE(exists("TEMP.LOG"));
}

}  // namespace
}  // namespace zv::test
