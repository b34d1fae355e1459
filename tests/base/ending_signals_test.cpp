// The handler put in front of the ending signals: it runs first, hands the signal on
// to the action that was there before it, and leaves a signal the parent set to be
// ignored (nohup) ignored. Each case runs in a child of its own, whose handlers it
// may change.
#include "base/ending_signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace zv {
namespace {

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
EndingSignalChain chain;
volatile sig_atomic_t order = 0;  // the handlers' marks, in the order they ran: 1 ours, 2 the one before
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

extern "C" void before(int) { order = order * 10 + 2; }
extern "C" void ours(int sig) {
    order = order * 10 + 1;
    chain.handOn(sig);
}

// The child's exit status, or -1 when a signal ended it.
int inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EndingSignalChain, OursRunsFirstThenTheOneBefore) {
    EXPECT_EQ(inChild([] {
                  ::signal(SIGUSR1, before);
                  chain.install(ours);
                  ::raise(SIGUSR1);
                  return static_cast<int>(order);
              }),
              12);
}

TEST(EndingSignalChain, AnIgnoredSignalStaysIgnored) {
    EXPECT_EQ(inChild([] {
                  ::signal(SIGUSR2, SIG_IGN);
                  chain.install(ours);
                  ::raise(SIGUSR2);
                  return static_cast<int>(order) + 40;
              }),
              40);
}

TEST(EndingSignalChain, TheDefaultActionEndsUsAfterOurs) {
    EXPECT_EQ(inChild([] {
                  ::signal(SIGTERM, SIG_DFL);
                  chain.install(ours);
                  ::raise(SIGTERM);
                  return 0;  // not reached: the default action ends the child
              }),
              -1);
}

}  // namespace
}  // namespace zv
