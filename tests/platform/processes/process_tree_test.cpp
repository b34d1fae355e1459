// The look at /proc that finds what our programs started, and the kill that ends
// it: it reaches what left a group with setsid, and never a process that is not
// ours, whatever group it is given.
#include "platform/processes/process_tree.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

namespace zv {
namespace {

// A process that is not ours: started through a child that ends at once, so that
// it is handed to init, in a session of its own. It waits until killed.
pid_t notOurs() {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t middle = ::fork();
    if (middle == 0) {
        if (::fork() == 0) {
            ::setsid();
            const pid_t self = ::getpid();
            (void)!::write(ready[1], &self, sizeof self);
            for (;;) ::pause();
        }
        ::_exit(0);
    }
    ::waitpid(middle, nullptr, 0);
    pid_t pid = -1;
    (void)!::read(ready[0], &pid, sizeof pid);
    ::close(ready[0]);
    ::close(ready[1]);
    return pid;
}

bool alive(pid_t pid) {
    ProcessSnapshot snapshot;
    snapshot.take();
    const ProcessEntry* entry = snapshot.find(pid);
    return entry && entry->state != 'Z';
}

TEST(ProcessTree, TheSnapshotKnowsOurChildAndItsGroup) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        for (;;) ::pause();
    }
    ::setpgid(child, child);
    auto snapshot = std::make_unique<ProcessSnapshot>();
    snapshot->take();
    const ProcessEntry* entry = snapshot->find(child);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->parent, ::getpid());
    EXPECT_EQ(entry->group, child);
    EXPECT_TRUE(snapshot->hasAncestor(*entry, ::getpid()));
    EXPECT_TRUE(snapshot->descendsFrom(*entry, child));
    EXPECT_EQ(snapshot->find(::getpid())->group, ::getpgrp());
    killTree(*snapshot, child, true);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// A kill of a group that is not ours, or of a tree whose root is not ours, leaves
// everything standing: a bug in the bookkeeping cannot reach another program.
TEST(ProcessTree, AProcessThatIsNotOursIsNeverKilled) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);  // so that it goes to init, not to us
    const pid_t stranger = notOurs();
    ASSERT_GT(stranger, 0);
    ASSERT_TRUE(alive(stranger));
    auto snapshot = std::make_unique<ProcessSnapshot>();
    snapshot->take();
    ASSERT_NE(snapshot->find(stranger), nullptr);
    EXPECT_FALSE(snapshot->hasAncestor(*snapshot->find(stranger), ::getpid()));
    killTree(*snapshot, stranger, true);
    killTree(*snapshot, stranger, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(alive(stranger));
    ::kill(stranger, SIGKILL);  // the test's own clean-up; init reaps it
}

}  // namespace
}  // namespace zv
