// The call log's appends, whatever happens meanwhile: a flush that fails, a kill at
// any step, a lock that another program holds, a tail after a Ctrl-Z far longer
// than a line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fakes/code_of.hpp"
#include "fakes/test_program.hpp"
#include "platform/files/posix_files.hpp"
#include "syscall_faults.hpp"

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::ArmedFault;
using test::codeOf;
using test::SyscallFault;
using test::WorkFolder;
using Kind = SyscallFault::Kind;

const std::string Line = "A CALL                        5551234               01-15-90  12:00:10  3 RINGS";

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A log as it stands before the append, and as the append leaves it.
struct LogCase {
    const char* what;
    std::string before;
    std::string after;
};

const std::string BigTail = "\x1A" + std::string(3 << 20, 'T') + "\r\n";

const LogCase Logs[] = {
    {"the text ends at the file's end", "OLD\r\n", "OLD\r\n" + Line + "\r\n"},
    {"the last line has no line end", "OLD", "OLD\r\n" + Line + "\r\n"},
    {"a Ctrl-Z ends the file", "OLD\r\n\x1A", "OLD\r\n" + Line + "\r\n\x1A"},
    {"text stands after a Ctrl-Z",
     "OLD\r\n\x1A"
     "AFTER\r\n\0"s,
     "OLD\r\n" + Line +
         "\r\n\x1A"
         "AFTER\r\n\0"s},
    {"a tail of megabytes after a Ctrl-Z", "OLD\r\n" + BigTail, "OLD\r\n" + Line + "\r\n" + BigTail},
};

// A flush to the disk that fails is told, and the log is left byte for byte as it
// was, whichever way the lines were to go in; the same append run again (the error
// screen's YES) puts them in once.
TEST(LogAppend, AFlushThatFailsIsToldAndLeavesTheLogAsItWas) {
    for (const LogCase& k : Logs) {
        for (const bool atOnce : {true, false}) {
            SCOPED_TRACE(k.what + std::string(atOnce ? ", at once" : ", opened and closed"));
            WorkFolder folder;
            folder.write("CALLS.LOG", k.before);
            PosixFiles files;
            FileHandle h = 0;
            const auto append = [&] {
                if (atOnce) return (void)files.appendNow("CALLS.LOG", {Line});
                if (h == 0) {
                    h = files.openAppend("CALLS.LOG");
                    files.writeLine(h, Line);
                }
                files.close(h);
            };
            {
                const ArmedFault fault({.kind = Kind::Fail, .step = 1, .error = EIO, .only = "fsync"});
                EXPECT_EQ(codeOf(append), err::DiskMediaError);
                EXPECT_GE(ArmedFault::counted(), 1) << "the flush was reached";
            }
            EXPECT_TRUE(folder.read("CALLS.LOG") == k.before) << "the log as it was";
            EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"CALLS.LOG"}) << "nothing left beside it";
            append();
            EXPECT_TRUE(folder.read("CALLS.LOG") == k.after) << "the same append, run again";
        }
    }
}

// The append runs in a child that is killed before or after each call that changes
// a file (or half-way through a write, where the new log is written beside the old
// one): the log is always byte for byte the old one or the new one, and the next
// append cleans up what the killed one left.
TEST(LogAppend, AKillAtAnyStepLeavesTheLogOldOrNew) {
    for (const LogCase& k : Logs) {
        const bool beside = k.before.find('\x1A') != std::string::npos;
        std::vector<Kind> kills{Kind::KillBefore, Kind::KillAfter};
        if (beside) kills.push_back(Kind::KillHalfWritten);
        for (const Kind kill : kills) {
            WorkFolder folder;
            int newSeen = 0;
            for (int step = 1;; ++step) {
                SCOPED_TRACE(std::string(k.what) + ", kill " + std::to_string(static_cast<int>(kill)) + " at step " +
                             std::to_string(step));
                folder.write("CALLS.LOG", k.before);
                const pid_t child = ::fork();
                if (child == 0) {
                    PosixFiles files;
                    const ArmedFault fault({.kind = kill, .step = step});
                    const bool done = files.appendNow("CALLS.LOG", {Line});
                    ::_exit(done ? 0 : 3);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                const std::string log = folder.read("CALLS.LOG");
                if (WIFEXITED(status)) {
                    ASSERT_EQ(WEXITSTATUS(status), 0);
                    EXPECT_TRUE(log == k.after) << "the append ran to its end";
                    break;
                }
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
                const bool oldOrNew = log == k.before || log == k.after;
                EXPECT_TRUE(oldOrNew) << "a log of " << log.size() << " bytes";
                if (!oldOrNew) break;
                newSeen += log == k.after;
                // The next append: the line goes in once more, and only the log is left.
                PosixFiles files;
                ASSERT_TRUE(files.appendNow("CALLS.LOG", {Line}));
                std::string twice = k.after;
                if (log == k.after) twice.insert(twice.find(Line) + Line.size() + 2, Line + "\r\n");
                EXPECT_TRUE(folder.read("CALLS.LOG") == twice);
                EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"CALLS.LOG"});
                ASSERT_LT(step, 100);
            }
            if (kill == Kind::KillAfter) {
                EXPECT_GT(newSeen, 0) << k.what << ": a kill after the last step leaves the new log";
            }
        }
    }
}

// Another program holds a lock on the log (any user who can read it may): an append
// at once writes nothing and says so, and goes in once the lock is free; an append
// opened and closed (the DIALER's) waits for it, then fails in words and writes
// nothing, and goes in when run again once the lock is free.
TEST(LogAppend, ALockAnotherProgramHoldsIsWaitedOutNeverWrittenPast) {
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "at once" : "opened and closed");
        WorkFolder folder;
        folder.write("CALLS.LOG", "OLD\r\n\x1A");
        const int other = ::open("CALLS.LOG", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_SH), 0);
        PosixFiles files(0);  // close tries the lock once, instead of for ten seconds
        FileHandle h = 0;
        if (atOnce) {
            EXPECT_FALSE(files.appendNow("CALLS.LOG", {Line, "SECOND"}));
        } else {
            h = files.openAppend("CALLS.LOG");
            files.writeLine(h, Line);
            files.writeLine(h, "SECOND");
            EXPECT_EQ(codeOf([&] { files.close(h); }), err::PermissionDenied);
        }
        EXPECT_EQ(folder.read("CALLS.LOG"), "OLD\r\n\x1A");
        ::flock(other, LOCK_UN);
        if (atOnce) {
            EXPECT_TRUE(files.appendNow("CALLS.LOG", {Line, "SECOND"}));
        } else {
            files.close(h);
        }
        EXPECT_EQ(folder.read("CALLS.LOG"), "OLD\r\n" + Line + "\r\nSECOND\r\n\x1A");
        ::close(other);
    }
}

// A log that is not there is made, with the permissions the user's umask gives.
TEST(LogAppend, AMissingLogIsMadeWithTheUsersPermissions) {
    WorkFolder folder;
    const mode_t mask = ::umask(027);
    PosixFiles files;
    const bool done = files.appendNow("CALLS.LOG", {Line});
    ::umask(mask);
    ASSERT_TRUE(done);
    EXPECT_EQ(folder.read("CALLS.LOG"), Line + "\r\n");
    EXPECT_EQ(fs::status("CALLS.LOG").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The lines go to the file that has the log's name when they are written: one
// opened before another file took its place (a purge, an editor's save) is left.
TEST(LogAppend, AnAppendGoesToTheFileThatHasTheNameWhenItIsWritten) {
    for (const char* tail : {"", "\x1A"}) {
        SCOPED_TRACE(*tail ? "with a Ctrl-Z" : "without");
        WorkFolder folder;
        folder.write("CALLS.LOG", "OLD\r\n"s + tail);
        PosixFiles files;
        FileHandle h = files.openAppend("CALLS.LOG");
        files.writeLine(h, Line);
        fs::rename("CALLS.LOG", "CALLS.OLD");
        folder.write("CALLS.LOG", "PURGED\r\n"s + tail);
        files.close(h);
        EXPECT_EQ(folder.read("CALLS.LOG"), "PURGED\r\n" + Line + "\r\n" + tail);
        EXPECT_EQ(folder.read("CALLS.OLD"), "OLD\r\n"s + tail);
    }
}

// A log reached through a link stays a link, with its permissions, when the lines
// go before its Ctrl-Z.
TEST(LogAppend, ALogBehindALinkKeepsTheLinkAndItsPermissions) {
    WorkFolder folder;
    fs::create_directory("real");
    folder.write("real/CALLS.LOG", "OLD\r\n\x1A");
    fs::permissions("real/CALLS.LOG", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real/CALLS.LOG", "CALLS.LOG");
    PosixFiles files;
    ASSERT_TRUE(files.appendNow("CALLS.LOG", {Line}));
    EXPECT_TRUE(fs::is_symlink("CALLS.LOG"));
    EXPECT_EQ(folder.read("real/CALLS.LOG"), "OLD\r\n" + Line + "\r\n\x1A");
    EXPECT_EQ(fs::status("real/CALLS.LOG").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(namesIn(folder.path() / "real"), std::set<std::string>{"CALLS.LOG"});
}

}  // namespace
}  // namespace zv
