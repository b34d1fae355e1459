// Where standard error is the journal, and a standard output whose reader left.
#include "app/journal_stream.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "app/descriptor_output.hpp"

namespace zv {
namespace {

TEST(JournalStream, OnlyTheStreamSystemdNamesIsTheJournal) {
    struct Case {
        const char* value;
        bool journal;
    } cases[] = {
        {"2049:123456", true},
        {"2049:123457", false},
        {"2048:123456", false},
        {nullptr, false},
        {"", false},
        {"2049", false},
        {"2049:", false},
        {":123456", false},
        {"2049:123456x", false},
        {"x2049:123456", false},
        {"-2049:123456", false},
        {"2049:123456:1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(namesJournalStream(c.value, 2049, 123456), c.journal);
    }
    EXPECT_TRUE(namesJournalStream("0:7", 0, 7)) << "device 0 is a device";
    EXPECT_TRUE(namesJournalStream("08:07", 8, 7));
}

// This process's own standard error is the journal exactly when the variable
// names its device and inode.
TEST(JournalStream, StandardErrorIsLookedAtItself) {
    struct stat st {};
    ASSERT_EQ(::fstat(2, &st), 0);
    const std::string mine = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    EXPECT_TRUE(standardErrorIsJournal(mine.c_str()));
    const std::string other = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino + 1);
    EXPECT_FALSE(standardErrorIsJournal(other.c_str()));
    EXPECT_FALSE(standardErrorIsJournal(nullptr));
}

// The events' reader has gone: the write fails with the system's reason, the
// SIGPIPE it raised does not end the program, and one sent from outside still
// would (it is not left blocked or ignored).
TEST(DescriptorOutput, AClosedPipeFailsTheStreamAndEndsNothing) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    DescriptorOutput output(fds[1]);
    std::ostream out(&output);
    out << "{\"event\":\"ring\",\"rings\":1}\n";
    out.flush();
    EXPECT_FALSE(out.good());
    EXPECT_EQ(output.error(), EPIPE);
    out << "more\n";
    out.flush();
    EXPECT_EQ(output.error(), EPIPE) << "the first reason is kept";
    sigset_t mask;
    sigemptyset(&mask);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGPIPE)) << "SIGPIPE is not left blocked";
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "nor left waiting";
    ::close(fds[1]);
}

// A SIGPIPE that was already waiting (sent by another process while the signal
// was held back) is not the write's to take away: it stays for its handler.
TEST(DescriptorOutput, ASigpipeFromOutsideIsNotTakenAway) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
    ::raise(SIGPIPE);
    DescriptorOutput output(fds[1]);
    std::ostream out(&output);
    out << "x\n";
    out.flush();
    EXPECT_EQ(output.error(), EPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGPIPE)) << "the outside SIGPIPE is still there";
    const timespec none{};
    ::sigtimedwait(&pipe, nullptr, &none);  // taken here, so that it ends nothing
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(fds[1]);
}

TEST(DescriptorOutput, WhatIsWrittenArrivesWhole) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    DescriptorOutput output(fds[1]);
    std::ostream out(&output);
    out << "{\"event\":\"stopped\"}" << '\n';
    out.flush();
    EXPECT_TRUE(out.good());
    char got[64] = {};
    EXPECT_EQ(::read(fds[0], got, sizeof got), 20);
    EXPECT_STREQ(got, "{\"event\":\"stopped\"}\n");
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
}  // namespace zv
