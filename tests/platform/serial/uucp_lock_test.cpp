// The lock files in a folder every user may write, as /run/lock is: whatever stands
// at a lock file's name, the port is taken or refused within a second, and nothing
// outside the folder is read or changed. Each case runs in a child process, so that
// a case that hangs or crashes is told as such; no serial device is opened.
#include "platform/serial/uucp_lock.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/error_trap.hpp"
#include "fakes/as_nobody.hpp"
#include "fakes/temp_folder.hpp"

namespace zv {
namespace {

namespace fs = std::filesystem;

std::string hdb(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

std::string binary(std::int32_t pid) { return std::string(reinterpret_cast<const char*>(&pid), sizeof pid); }

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A process that lives until it is killed, as this user or as another one.
class Holder {
public:
    explicit Holder(uid_t as = 0) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (as != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(as) != 0 || ::setuid(as) != 0)) ::_exit(1);
            for (;;) ::pause();
        }
    }
    ~Holder() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A PID that belonged to a process that has ended.
pid_t deadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

constexpr uid_t Nobody = 65534;
constexpr uid_t Daemon = 1;  // a user other than nobody, for a check that must not be root

struct Pids {
    pid_t live;          // a process of this user
    pid_t liveOfNobody;  // a process of another user
    pid_t dead;
};

enum class Answer { InUse, Taken };

struct FolderCase {
    const char* name;
    // Puts something at the lock file's name (the folder is `dir`).
    std::function<void(const fs::path& dir, const fs::path& lockFile, const Pids&)> put;
    Answer answer;
    const char* says = "";  // InUse: the message names the lock file and says this
    uid_t checkAs = 0;      // the check runs as this user (0: as the test)
};

std::ostream& operator<<(std::ostream& os, const FolderCase& c) { return os << c.name; }

const FolderCase FolderCases[] = {
    {.name = "ASymbolicLinkToAFile",
     .put =
         [](const fs::path& dir, const fs::path& lock, const Pids&) {
             writeFile(dir / "precious", "mine\n");
             fs::create_symlink(dir / "precious", lock);
         },
     .answer = Answer::InUse,
     .says = "a symbolic link"},
    {.name = "ADanglingSymbolicLink",
     .put = [](const fs::path& dir, const fs::path& lock, const Pids&) { fs::create_symlink(dir / "nowhere", lock); },
     .answer = Answer::InUse,
     .says = "a symbolic link"},
    {.name = "ADirectory",
     .put = [](const fs::path&, const fs::path& lock, const Pids&) { fs::create_directory(lock); },
     .answer = Answer::InUse,
     .says = "a directory"},
    {.name = "AFifo",
     .put = [](const fs::path&, const fs::path& lock, const Pids&) { ::mkfifo(lock.c_str(), 0644); },
     .answer = Answer::InUse,
     .says = "a FIFO"},
    {.name = "ALivePidInText",
     .put = [](const fs::path&, const fs::path& lock, const Pids& p) { writeFile(lock, hdb(p.live)); },
     .answer = Answer::InUse,
     .says = "in use by process"},
    {.name = "ALivePidOfOneDigit",  // init, which always runs
     .put = [](const fs::path&, const fs::path& lock, const Pids&) { writeFile(lock, "1"); },
     .answer = Answer::InUse,
     .says = "in use by process 1"},
    {.name = "ALivePidInBinary",
     .put = [](const fs::path&, const fs::path& lock, const Pids& p) { writeFile(lock, binary(p.live)); },
     .answer = Answer::InUse,
     .says = "in use by process"},
    {.name = "ADeadPidInBinary",
     .put = [](const fs::path&, const fs::path& lock, const Pids& p) { writeFile(lock, binary(p.dead)); },
     .answer = Answer::Taken},
    {.name = "APidBeyondTheLargest",
     .put = [](const fs::path&, const fs::path& lock, const Pids&) { writeFile(lock, "4294967295"); },
     .answer = Answer::Taken},
    {.name = "AnEmptyFile",
     .put = [](const fs::path&, const fs::path& lock, const Pids&) { writeFile(lock, ""); },
     .answer = Answer::Taken},
    {.name = "Garbage",
     .put = [](const fs::path&, const fs::path& lock, const Pids&) { writeFile(lock, "\x01\x02garbage"); },
     .answer = Answer::Taken},
    {.name = "OurOwnLock",
     .put = [](const fs::path&, const fs::path& lock, const Pids&) { writeFile(lock, hdb(::getpid())); },
     .answer = Answer::Taken},
    // kill(pid, 0) fails with EPERM for a live process of another user: it is alive.
    {.name = "ALivePidOfAnotherUser",
     .put = [](const fs::path&, const fs::path& lock, const Pids& p) { writeFile(lock, hdb(p.liveOfNobody)); },
     .answer = Answer::InUse,
     .says = "in use by process",
     .checkAs = Daemon},
};

// The case in a child process: what it answered ("in use: <message>" or "taken:
// <the lock file's bytes>"), or "no answer" when it gave none within a second.
std::string runCase(const FolderCase& c, const fs::path& dir, const Pids& pids) {
    const fs::path lock = dir / "LCK..ttyZV";
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (c.checkAs != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(c.checkAs) != 0 || ::setuid(c.checkAs) != 0))
            ::_exit(1);
        c.put(dir, lock, pids);
        std::string answer;
        try {
            UucpLock held;
            held.acquire(dir.string(), "/nonexistent/ttyZV");
            answer = held.files().size() == 1 && readFile(lock) == hdb(::getpid()) ? "taken: ours"
                                                                                   : "taken: " + readFile(lock);
        } catch (const PlatformError& e) {
            answer = (e.code() == err::DeviceUnavailable ? "in use: " : "code " + std::to_string(e.code()) + ": ") +
                     e.what();
        }
        (void)!::write(report[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string answer;
    pollfd p{report[0], POLLIN, 0};
    // A guard, not a measurement: a case that loops or blocks gives no answer.
    while (::poll(&p, 1, 1000) == 1) {
        char buf[512];
        const ssize_t n = ::read(report[0], buf, sizeof buf);
        if (n <= 0) break;
        answer.append(buf, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (answer.empty())
        return WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL
                   ? "ended by signal " + std::to_string(WTERMSIG(status))
                   : "no answer";
    return answer;
}

class LockFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(LockFolder, EachNameIsTakenOrRefusedAtOnce) {
    const FolderCase& c = GetParam();
    if (c.checkAs != 0 && ::geteuid() != 0) GTEST_SKIP() << "only root can run the check as another user";
    const test::TempFolder folder("zadovazi-lockdir-");
    const fs::path dir = folder.path() / "lock";
    fs::create_directory(dir);
    // Anyone may write it, as /run/lock.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir, fs::perms::all | fs::perms::sticky_bit);
    const Holder live;
    const Holder liveOfNobody(::geteuid() == 0 ? Nobody : 0);
    const Pids pids{live.pid(), liveOfNobody.pid(), deadPid()};

    const std::string answer = runCase(c, dir, pids);
    const fs::path lock = dir / "LCK..ttyZV";
    if (c.answer == Answer::Taken) {
        EXPECT_EQ(answer, "taken: ours");
    } else {
        EXPECT_EQ(answer.rfind("in use: ", 0), 0u) << answer;
        EXPECT_NE(answer.find(lock.string()), std::string::npos) << "the message names the lock file: " << answer;
        EXPECT_NE(answer.find(c.says), std::string::npos) << answer;
        EXPECT_TRUE(fs::exists(fs::symlink_status(lock))) << "what another program put there stays";
    }
    if (fs::exists(dir / "precious")) {
        EXPECT_EQ(readFile(dir / "precious"), "mine\n") << "a link's target is not touched";
    }
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().rfind("LTMP.", 0), 0u) << "a temporary lock file is left";
}

INSTANTIATE_TEST_SUITE_P(UucpLock, LockFolder, ::testing::ValuesIn(FolderCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A lock folder that is missing or takes no file is no error, and no lock file is
// counted as held (the watch mode tells that the port is held without one).
TEST(UucpLock, AFolderThatTakesNoFileHoldsNone) {
    const test::TempFolder folder("zadovazi-lockdir-");
    UucpLock lock;
    lock.acquire((folder.path() / "missing").string(), "/nonexistent/ttyZV");
    EXPECT_TRUE(lock.files().empty());
    fs::create_directory(folder.path() / "file-as-folder-parent");
    writeFile(folder.path() / "file-as-folder-parent" / "plain", "");
    lock.acquire((folder.path() / "file-as-folder-parent" / "plain").string(), "/nonexistent/ttyZV");
    EXPECT_TRUE(lock.files().empty());
    // A folder this user may not even look into (as nobody, when the test is root).
    fs::create_directory(folder.path() / "closed");
    fs::permissions(folder.path() / "closed", fs::perms::none);
    const std::string closed = (folder.path() / "closed").string();
    const int status = test::runAsNobody([&]() -> std::string {
        try {
            UucpLock inClosed;
            inClosed.acquire(closed, "/nonexistent/ttyZV");
            return inClosed.files().empty() ? "" : "a lock file in a closed folder";
        } catch (const PlatformError& e) {
            return e.what();
        }
    });
    fs::permissions(folder.path() / "closed", fs::perms::owner_all);
    if (status == test::CannotDropPrivileges) GTEST_SKIP() << "cannot run as nobody here";
    EXPECT_EQ(status, 0);
}

TEST(UucpLock, TheFormsOfAPidInALockFile) {
    const long Max = 4194304;
    struct Case {
        std::string bytes;
        long pid;
    } cases[] = {
        {hdb(1234), 1234},
        {"1234", 1234},
        {"1234\n", 1234},
        {std::string("1234\0\0\0\0\0", 9), 1234},  // padded with NULs
        {"  77 dialer root\n", 77},
        {"123\n", 123},  // four bytes of text are not the binary form
        {binary(1234), 1234},
        {binary(12337), 12337},  // "10" and two NULs: binary, not the text 10
        {binary(-1), 0},
        {binary(0), 0},
        {hdb(0), 0},
        {hdb(Max), Max},
        {hdb(Max + 1), 0},
        {"4294967295", 0},
        {"99999999999999999999999999\n", 0},
        {"-1\n", 0},
        {"12ab\n", 0},
        {"", 0},
        {"\n", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(lockFilePid(c.bytes, Max), c.pid) << testing::PrintToString(c.bytes);
    EXPECT_EQ(lockFilePid(hdb(40000), 32768), 0) << "beyond a smaller largest PID";
}

// The system's largest PID, or Linux's largest where the file cannot tell: never a
// limit that would make every lock stale.
TEST(UucpLock, TheLargestPidIsTheSystems) {
    const test::TempFolder folder("zadovazi-pidmax-");
    const struct {
        const char* text;  // nullptr: no file
        long pidMax;
    } cases[] = {{"32768\n", 32768},     {"4194304\n", 4194304}, {nullptr, 4194304}, {"", 4194304},
                 {"garbage\n", 4194304}, {"0\n", 4194304},       {"-5\n", 4194304},  {"99999999\n", 4194304}};
    for (const auto& c : cases) {
        const fs::path file = folder.path() / "pid_max";
        fs::remove(file);
        if (c.text) writeFile(file, c.text);
        EXPECT_EQ(systemPidMax(file.c_str()), c.pidMax) << (c.text ? c.text : "no file");
    }
    long pidMax = 0;
    if (std::FILE* f = std::fopen("/proc/sys/kernel/pid_max", "r")) {
        if (std::fscanf(f, "%ld", &pidMax) != 1) pidMax = 0;
        std::fclose(f);
    }
    if (pidMax <= 0) GTEST_SKIP() << "no /proc here";
    EXPECT_EQ(systemPidMax(), pidMax);
}

}  // namespace
}  // namespace zv
