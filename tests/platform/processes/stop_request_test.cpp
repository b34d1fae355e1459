// The stop request on real signals: SIGTERM is blocked while it lives, so a raised
// one stays pending and ends a wait.
#include "platform/processes/stop_request.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace zv {
namespace {

TEST(SignalStopRequest, AWaitEndsOnAStopOrAWakeSourceAndOtherwiseAtItsLimit) {
    SignalStopRequest stop;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_FALSE(stop.waitFor(0.02, {pipeFds[0]})) << "nothing came";

    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    EXPECT_TRUE(stop.waitFor(60, {pipeFds[0]})) << "the descriptor's input ends the wait";
    char c;
    ASSERT_EQ(read(pipeFds[0], &c, 1), 1);

    EXPECT_FALSE(stop.requested());
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(stop.requested());
    EXPECT_TRUE(stop.waitFor(60, {pipeFds[0]})) << "a pending stop ends the wait";
    close(pipeFds[0]);
    close(pipeFds[1]);
}

}  // namespace
}  // namespace zv
