// The wake sources of a blocking wait: input on one ends the wait early; one that is
// closed, hung up or in error ends one wait and is then left out, so that a loop
// waiting on a modem channel that went away sleeps instead of spinning.
#include "platform/terminal/wake_sources.hpp"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace zv {
namespace {

const timespec Long{60, 0};
const timespec Short{0, 20'000'000};

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe(fds) == 0) read = fds[0], write = fds[1];
    }
    ~Pipe() {
        for (int fd : {read, write})
            if (fd >= 0) ::close(fd);
    }
};

void closeFd(int& fd) {
    ::close(fd);
    fd = -1;
}

struct DeadSource {
    const char* name;
    // Leaves a descriptor of the pipe in the state, and gives its number.
    std::function<int(Pipe&)> make;
};

// The name stands for the case in test listings (instead of the object's bytes).
void PrintTo(const DeadSource& d, std::ostream* os) { *os << d.name; }

const DeadSource deadSources[] = {
    {"HungUp",
     [](Pipe& p) {
         closeFd(p.write);
         return p.read;
     }},  // POLLHUP, as a modem pty whose other side is gone
    {"Closed",
     [](Pipe& p) {
         const int fd = p.read;
         closeFd(p.read);
         return fd;
     }},  // POLLNVAL: its owner closed it
    {"InError",
     [](Pipe& p) {
         closeFd(p.read);
         return p.write;
     }},  // POLLERR
};

class DeadWakeSource : public ::testing::TestWithParam<DeadSource> {};

TEST_P(DeadWakeSource, WakesOneWaitThenIsLeftOutWhileTheOthersStillWake) {
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    const int live = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(live, 0);
    WakeSources sources;
    sources.add(live);
    const int dead = GetParam().make(pipe);
    sources.add(dead);

    std::vector<pollfd> none;
    EXPECT_TRUE(sources.wait(none, Long)) << "the wait that finds it dead ends, so that its owner looks";
    EXPECT_FALSE(sources.watches(dead));
    EXPECT_FALSE(sources.wait(none, Short)) << "the next wait lasts until its limit";
    EXPECT_FALSE(sources.wait(none, Short));

    const std::uint64_t one = 1;
    ASSERT_EQ(::write(live, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    EXPECT_TRUE(sources.wait(none, Long)) << "a live source still ends a wait";
    EXPECT_TRUE(sources.watches(live));

    // Added again (a channel opened anew on the same number): watched again.
    sources.remove(live);
    sources.add(dead);
    EXPECT_TRUE(sources.wait(none, Long));
    ::close(live);
}

INSTANTIATE_TEST_SUITE_P(WakeSources, DeadWakeSource, ::testing::ValuesIn(deadSources),
                         [](const ::testing::TestParamInfo<DeadSource>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST(WakeSources, TheWaitersOwnDescriptorsAreToldApartFromTheSources) {
    Pipe keys, modem;
    ASSERT_GE(keys.read, 0);
    ASSERT_GE(modem.read, 0);
    WakeSources sources;
    sources.add(modem.read);
    std::vector<pollfd> own{{keys.read, POLLIN, 0}};

    EXPECT_FALSE(sources.wait(own, Short)) << "nothing came";
    EXPECT_EQ(own[0].revents, 0);

    ASSERT_EQ(::write(keys.write, "k", 1), 1);
    EXPECT_FALSE(sources.wait(own, Long)) << "a key is not a source's wake-up";
    EXPECT_TRUE(own[0].revents & POLLIN);
    char c;
    ASSERT_EQ(::read(keys.read, &c, 1), 1);

    ASSERT_EQ(::write(modem.write, "2", 1), 1);
    EXPECT_TRUE(sources.wait(own, Long)) << "the modem's input ends the wait";
    EXPECT_EQ(own[0].revents, 0) << "no key was there";
    EXPECT_TRUE(sources.watches(modem.read)) << "a source with input stays";

    sources.add(modem.read);
    sources.remove(modem.read);
    EXPECT_FALSE(sources.wait(own, Short)) << "added twice counts once: one removal ends it";
}

}  // namespace
}  // namespace zv
