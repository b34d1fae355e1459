// PURGE while other programs use the log: one that replaces it, moves it away or
// writes into it during the purge; one that keeps it locked; an append that puts a
// new log in its place while the purge waits for it. And the purge run without the
// error screen, as a command line runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>

#include "base/error_messages.hpp"
#include "fakes/case_name.hpp"
#include "fakes/file_size_limit.hpp"
#include "fakes/open_descriptors.hpp"
#include "fakes/test_program.hpp"
#include "log/date_key.hpp"
#include "log/log_purge.hpp"
#include "log_text.hpp"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

const std::string L89 = logEntry("OLD YEAR", "12-31-89");
const std::string L90 = logEntry("ON THE DAY", "03-15-90");
const std::string L91 = logEntry("NEXT YEAR", "01-01-91");
const std::string Cutoff = cutoffKey("03-15-90");

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

using test::openDescriptors;

// Real files; another program acts once, when the purge has written its temporary
// file and is about to put it in the log's place.
struct OtherActsBeforeTheRename : PosixFiles {
    std::function<void()> act;
    void close(FileHandle h) override {
        const bool temp = statusOf(h).holds == FileStatus::Holds::RegularFile && !isLog(h);
        PosixFiles::close(h);
        if (temp && act) std::exchange(act, nullptr)();
    }
    bool isLog(FileHandle h) {
        const FileStatus log = statusAt("CALLS.LOG");
        return statusOf(h).sameFileAs(log);
    }
};

struct OtherCase {
    const char* what;
    std::function<void(WorkFolder&)> act;
    std::string logAfter;  // what CALLS.LOG holds once the other program is done ("" for nothing there)
    std::string moved;     // what CALLS.OLD holds afterwards ("" for nothing there)
    std::string afterYes;  // CALLS.LOG once YES has purged it ("": no log is left to purge)
};

std::ostream& operator<<(std::ostream& os, const OtherCase& k) { return os << k.what; }

const std::string Before = dosText({L89, L90, L91});

class OtherProgramDuringThePurge : public ::testing::TestWithParam<OtherCase> {};

// Whatever another program did to the log is left as it stands, the purge's
// temporary file is removed, and the error screen says PATH/FILE ACCESS ERROR.
TEST_P(OtherProgramDuringThePurge, LeavesWhatItDidAsItStands) {
    const OtherCase& k = GetParam();
    TestProgram t;
    t.folder.write("CALLS.LOG", Before);
    OtherActsBeforeTheRename files;
    files.act = [&] { k.act(t.folder); };
    t.trap.answer(false);
    EXPECT_THROW(purgeLogFile(files, t.trap, "CALLS.LOG", Cutoff), BackToMainMenu);
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::PathFileAccessError});
    EXPECT_EQ(errorMessage(t.trap.codes.at(0)), "PATH/FILE ACCESS ERROR");
    EXPECT_EQ(t.folder.read("CALLS.LOG"), k.logAfter);
    EXPECT_EQ(t.folder.read("CALLS.OLD"), k.moved);
    EXPECT_FALSE(fs::exists("TEMP.LOG")) << "the temporary file is removed";
}

// YES purges the log that has the name now; where there is none, that is told next.
TEST_P(OtherProgramDuringThePurge, YesPurgesTheLogThatHasTheNameNow) {
    const OtherCase& k = GetParam();
    TestProgram t;
    t.folder.write("CALLS.LOG", Before);
    OtherActsBeforeTheRename files;
    files.act = [&] { k.act(t.folder); };
    t.trap.answer(true);
    if (k.afterYes.empty()) {
        EXPECT_THROW(purgeLogFile(files, t.trap, "CALLS.LOG", Cutoff), BackToMainMenu);
        EXPECT_EQ(t.trap.codes, (std::vector<int>{err::PathFileAccessError, err::FileNotFound}));
    } else {
        purgeLogFile(files, t.trap, "CALLS.LOG", Cutoff);
        EXPECT_EQ(t.trap.codes, std::vector<int>{err::PathFileAccessError});
    }
    EXPECT_EQ(t.folder.read("CALLS.LOG"), k.afterYes);
    EXPECT_EQ(t.folder.read("CALLS.OLD"), k.moved);
    EXPECT_FALSE(fs::exists("TEMP.LOG"));
}

INSTANTIATE_TEST_SUITE_P(Purge, OtherProgramDuringThePurge,
                         ::testing::Values(OtherCase{"an editor saves the log",
                                                     [](WorkFolder& f) {
                                                         f.write("SAVED.TMP", dosText({L89, L91}));
                                                         fs::rename("SAVED.TMP", "CALLS.LOG");
                                                     },
                                                     dosText({L89, L91}), "", dosText({L91})},
                                           OtherCase{"a rotation moves the log away",
                                                     [](WorkFolder&) { fs::rename("CALLS.LOG", "CALLS.OLD"); }, "",
                                                     Before, ""},
                                           OtherCase{"a rotation moves the log away and starts a new one",
                                                     [](WorkFolder& f) {
                                                         fs::rename("CALLS.LOG", "CALLS.OLD");
                                                         f.write("CALLS.LOG", dosText({L91}));
                                                     },
                                                     dosText({L91}), Before, dosText({L91})},
                                           OtherCase{"a program that takes no lock appends a line",
                                                     [](WorkFolder&) {
                                                         const int fd =
                                                             ::open("CALLS.LOG", O_WRONLY | O_APPEND | O_CLOEXEC);
                                                         const std::string line = L91 + "\r\n";
                                                         if (fd < 0 || ::write(fd, line.data(), line.size()) !=
                                                                           static_cast<ssize_t>(line.size()))
                                                             std::abort();
                                                         ::close(fd);
                                                     },
                                                     Before + L91 + "\r\n", "", dosText({L90, L91, L91})}),
                         test::caseName<OtherCase>);

// The rename fails, and while the error screen asks TRY AGAIN? an editor saves the
// log: YES looks again before it renames, and leaves the saved log as it stands.
TEST(PurgeMeetsOthers, ALogSavedWhileTheErrorScreenIsUpIsLeftAsItStands) {
    struct RenameFailsOnce : PosixFiles {
        bool failed = false;
        void rename(const std::string& from, const std::string& to) override {
            if (!std::exchange(failed, true)) raise(err::PermissionDenied, to + ": rename refused");
            PosixFiles::rename(from, to);
        }
    };
    TestProgram t;
    t.folder.write("CALLS.LOG", Before);
    RenameFailsOnce files;
    t.trap.answer(true);
    t.trap.answer(false);
    t.trap.beforeEach = [&] {
        if (t.trap.codes.size() == 1 && !fs::exists("SAVED")) {
            t.folder.write("SAVED", dosText({L89}));
            fs::rename("SAVED", "CALLS.LOG");
            t.folder.write("SAVED", "");
        }
    };
    EXPECT_THROW(purgeLogFile(files, t.trap, "CALLS.LOG", Cutoff), BackToMainMenu);
    EXPECT_EQ(t.trap.codes, (std::vector<int>{err::PermissionDenied, err::PathFileAccessError}));
    EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L89}));
    EXPECT_FALSE(fs::exists("TEMP.LOG"));
}

// Another program keeps the log locked (any user who can read it may): the purge
// does not write past the lock, and says PERMISSION DENIED; YES once it is free purges.
TEST(PurgeMeetsOthers, ALogAnotherProgramKeepsLockedIsPermissionDenied) {
    TestProgram t;
    t.folder.write("CALLS.LOG", Before);
    const int other = ::open("CALLS.LOG", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    t.trap.answer(false);
    EXPECT_THROW(purgeLogFile(t.files, t.trap, "CALLS.LOG", Cutoff, 0), BackToMainMenu);
    t.files.closeAll();
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::PermissionDenied});
    EXPECT_EQ(t.folder.read("CALLS.LOG"), Before);
    EXPECT_EQ(namesIn(t.folder.path()), std::set<std::string>{"CALLS.LOG"});

    t.trap.codes.clear();
    t.trap.answer(true);
    t.trap.beforeEach = [&] {
        if (t.trap.codes.size() == 1) ::flock(other, LOCK_UN);  // freed while the error screen is up
    };
    purgeLogFile(t.files, t.trap, "CALLS.LOG", Cutoff, 0);
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::PermissionDenied});
    EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L90, L91}));
    ::close(other);
}

// An append before a Ctrl-Z puts a new log in the old one's place while the purge
// waits for the lock: the purge purges the new log, with the appended line.
TEST(PurgeMeetsOthers, ALogReplacedWhileThePurgeWaitsForItIsThePurgedOne) {
    struct AppendMeanwhile : PosixFiles {
        bool appended = false;
        bool lockForChange(FileHandle h, double wait) override {
            if (!std::exchange(appended, true)) {
                PosixFiles other;
                if (!other.appendNow("CALLS.LOG", {L91 + " NEW"})) std::abort();
            }
            return PosixFiles::lockForChange(h, wait);
        }
    };
    TestProgram t;
    t.folder.write("CALLS.LOG", dosText({L89, L90}) + "\x1A");
    AppendMeanwhile files;
    const PurgeCount n = purgeLogFile(files, t.trap, "CALLS.LOG", Cutoff, 0);
    EXPECT_TRUE(t.trap.codes.empty());
    EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L90, L91 + " NEW"}) + "\x1A");
    EXPECT_EQ(n.kept, 2);
}

// Without the error screen, as a command line purges: the count, or the first
// failure handed back with the log as it was, no temporary file and nothing open.
TEST(PurgeMeetsOthers, APurgeWithoutTheErrorScreenHandsBackItsCountOrItsFailure) {
    {
        WorkFolder folder;
        folder.write("CALLS.LOG", Before);
        PosixFiles files;
        const PurgeOutcome done = purgeLogFile(files, "CALLS.LOG", Cutoff);
        EXPECT_FALSE(done.failure);
        EXPECT_EQ(done.count.read, 3);
        EXPECT_EQ(done.count.kept, 2);
        EXPECT_EQ(folder.read("CALLS.LOG"), dosText({L90, L91}));
    }
    struct Case {
        const char* what;
        std::function<void(WorkFolder&)> setUp;
        int code;
    } cases[] = {
        {"no log", [](WorkFolder& f) { fs::remove(f.path() / "CALLS.LOG"); }, err::FileNotFound},
        {"a full disk", [](WorkFolder&) {}, err::DiskFull},
        {"a log another program keeps locked", [](WorkFolder&) {}, err::PermissionDenied},
        {"a log replaced meanwhile", [](WorkFolder&) {}, err::PathFileAccessError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkFolder folder;
        folder.write("CALLS.LOG", Before);
        c.setUp(folder);
        const bool present = fs::exists("CALLS.LOG");
        OtherActsBeforeTheRename files;
        std::optional<FileSizeLimit> disk;
        if (c.code == err::DiskFull) disk.emplace(Before.size() / 2);
        const int other = ::open("CALLS.LOG", O_RDONLY | O_CLOEXEC);
        if (c.code == err::PermissionDenied) ::flock(other, LOCK_SH);
        if (c.code == err::PathFileAccessError) files.act = [&] { folder.write("CALLS.LOG", dosText({L91})); };
        const long descriptors = openDescriptors();
        const PurgeOutcome failed = purgeLogFile(files, "CALLS.LOG", Cutoff, 0);
        disk.reset();
        EXPECT_EQ(openDescriptors(), descriptors) << "nothing is left open";
        if (other >= 0) ::close(other);
        ASSERT_TRUE(failed.failure);
        EXPECT_EQ(failed.failure->code(), c.code) << failed.failure->what();
        const std::set<std::string> left = present ? std::set<std::string>{"CALLS.LOG"} : std::set<std::string>{};
        EXPECT_EQ(namesIn(folder.path()), left) << "no temporary file is left";
        if (c.code != err::PathFileAccessError && present) {
            EXPECT_EQ(folder.read("CALLS.LOG"), Before);
        }
    }
}

}  // namespace
}  // namespace zv::test
