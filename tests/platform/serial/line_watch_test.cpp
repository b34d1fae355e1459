// The status-line watch on a pseudo-terminal, whose driver has no TIOCMIWAIT: it
// falls back to sampling, wakes the loop once per change and not between changes,
// and ends promptly.
#include "platform/serial/line_watch.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

#include "fakes/pseudo_terminal.hpp"

namespace zv {
namespace {

using Pty = test::PseudoTerminal;

bool readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

TEST(LineWatch, WithoutTiocmiwaitSamplesAndWakesOncePerChange) {
    Pty pty;
    std::atomic<int> lines{0};
    std::atomic<int> samples{0};
    LineWatch watch(pty.slave(), TIOCM_RNG, [&] {
        ++samples;
        return lines.load();
    });
    // The thread finds the driver without TIOCMIWAIT and takes its first sample.
    for (int i = 0; i < 200 && samples.load() < 2; ++i) readable(watch.wakeFd(), 10);
    EXPECT_TRUE(watch.sampling());
    EXPECT_FALSE(watch.acknowledge()) << "a wake-up without a change";

    lines = TIOCM_RNG | TIOCM_DSR;  // the ring indicator comes on
    ASSERT_TRUE(readable(watch.wakeFd(), 5000));
    EXPECT_TRUE(watch.acknowledge());
    EXPECT_FALSE(readable(watch.wakeFd(), 0)) << "acknowledged";

    lines = TIOCM_RNG;  // a line outside the mask changes: nothing to wake for
    const int seen = samples.load();
    while (samples.load() < seen + 3) readable(watch.wakeFd(), 10);
    EXPECT_FALSE(watch.acknowledge());

    lines = 0;  // and goes off again
    ASSERT_TRUE(readable(watch.wakeFd(), 5000));
    EXPECT_TRUE(watch.acknowledge());
}

TEST(LineWatch, ReadsTheLinesItselfWhenGivenNoSampler) {
    Pty pty;
    LineWatch watch(pty.slave(), TIOCM_RNG);
    for (int i = 0; i < 200 && !watch.sampling(); ++i) readable(watch.wakeFd(), 10);
    EXPECT_TRUE(watch.sampling());
    EXPECT_FALSE(watch.acknowledge()) << "a pseudo-terminal's lines never change";
}

}  // namespace
}  // namespace zv
