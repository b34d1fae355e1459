// The user of the stories: steps taken in order as the screen shows their cues, keys
// read one at a time, delays spent in the program's waits, and a story that can go
// no further ending with the step it waited for instead of hanging.
#include "fakes/story_keyboard.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_clock.hpp"
#include "platform/text_screen.hpp"

namespace zv {
namespace {

using namespace zv::test;

// Seconds, 43200. A clock started here has elapsed() count on from it, so five seconds of waiting
// read as Noon + 5.
constexpr double Noon = 12 * 3600.0;

TEST(StoryKeyboard, StepsWaitForTheirCueThenTheirDelayAndGiveTheirKeysOneAReadInOrder) {
    FakeClock clock(Noon);
    TextScreen screen;
    StoryKeyboard user(clock, screen);
    bool acted = false;
    user.on(rowShows(1, "READY")).after(2).then([&] { acted = true; }).type("ab");
    user.on(shows("DONE")).press("c");

    EXPECT_EQ(user.waitKey(5), "") << "nothing before the cue";
    EXPECT_EQ(clock.elapsed(), Noon + 5);
    screen.printLine("READY");
    // The cue is seen at Noon + 5 and the step's delay is 2, so the wait ends at Noon + 7, not at
    // its limit of Noon + 65. "b" stays queued for the next read.
    EXPECT_EQ(user.waitKey(60), "a") << "the delay ends the wait";
    EXPECT_NEAR(clock.elapsed(), Noon + 7, 1e-9);
    EXPECT_TRUE(acted);
    EXPECT_EQ(user.poll(), "b");
    EXPECT_EQ(user.poll(), "") << "the next step's cue is not shown";
    screen.printLine("ALL DONE");
    EXPECT_EQ(user.poll(), "c");
    EXPECT_TRUE(user.done());
    // The time the text was first seen, not Noon + 7, when its step acted.
    EXPECT_EQ(user.firstSeen("READY"), Noon + 5);
}

TEST(StoryKeyboard, AWaitOnAWakeSourceEndsWithItsInput) {
    FakeClock clock(Noon);
    TextScreen screen;
    StoryKeyboard user(clock, screen);
    // Input is there from Noon + 3, but registering it does not make descriptor 7 end a wait;
    // addWakeSource does.
    user.inputOn(7, [] { return Noon + 3; });
    EXPECT_EQ(user.waitKey(10), "");
    EXPECT_EQ(clock.elapsed(), Noon + 10) << "not a wake source of this wait";
    user.addWakeSource(7);
    EXPECT_EQ(user.waitKey(10), "");
    EXPECT_EQ(clock.elapsed(), Noon + 10) << "input that is there ends the wait at once";
    // The input was never consumed, so only the removal lets this wait run its full second.
    user.removeWakeSource(7);
    EXPECT_EQ(user.waitKey(1), "");
    EXPECT_EQ(clock.elapsed(), Noon + 11);
}

TEST(StoryKeyboard, AStoryThatCannotGoOnEndsNamingTheStepItWaitedFor) {
    struct Case {
        const char* what;
        bool polls;
    } cases[] = {{"a program that waits", false}, {"a program that polls", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock(Noon);
        TextScreen screen;
        StoryKeyboard user(clock, screen);
        user.setLimit(60);
        user.on(shows("NEVER SHOWN")).press("x");
        try {
            // The bound on reads makes a missing StoryStuck fail the test instead of hanging it.
            for (int reads = 0; reads < 100000; ++reads) c.polls ? user.poll() : user.waitKey(WaitForever);
            ADD_FAILURE() << "not stuck";
        } catch (const StoryStuck& stuck) {
            EXPECT_NE(std::string(stuck.what()).find("\"NEVER SHOWN\""), std::string::npos) << stuck.what();
        }
        // The limit is on the fake clock; the extra 0.01 s allows a small overshoot.
        EXPECT_LE(clock.elapsed(), Noon + 60.01);
    }
}

}  // namespace
}  // namespace zv
