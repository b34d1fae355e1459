// The user of the stories: steps taken in order as the screen shows their cues, keys
// read one at a time, delays spent in the program's waits, and a story that can go
// no further ending with the step it waited for instead of hanging.
#include "fakes/story_keyboard.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_clock.hpp"
#include "fakes/rows_seen.hpp"
#include "platform/terminal/text_screen.hpp"

namespace zv {
namespace {

using namespace zv::test;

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
    EXPECT_EQ(user.waitKey(60), "a") << "the delay ends the wait";
    EXPECT_NEAR(clock.elapsed(), Noon + 7, 1e-9);
    EXPECT_TRUE(acted);
    EXPECT_EQ(user.poll(), "b");
    EXPECT_EQ(user.poll(), "") << "the next step's cue is not shown";
    screen.printLine("ALL DONE");
    EXPECT_EQ(user.poll(), "c");
    EXPECT_TRUE(user.done());
    EXPECT_EQ(user.firstSeen("READY"), Noon + 5);
}

// What the keyboards keep of rows 1 and 2: a test that asks when the countdown
// first showed, or when the waiting rows were last up before the pager call, gets
// the moment of the read that saw it.
TEST(RowsSeen, EachChangeOfEitherRowIsASightingThatLastsUntilTheLastReadThatSawIt) {
    RowsSeen rows;
    rows.note(1, "WAITING 0", "");
    rows.note(2, "WAITING 0", "");
    rows.note(3, "WAITING 0", "CALLER");  // row 2 alone changes
    rows.note(4, "CALLING PAGER", "CALLER");
    rows.still(5);
    rows.note(6, "WAITING 1", "");
    ASSERT_EQ(rows.all().size(), 4u);
    EXPECT_EQ(rows.all()[0].until, 2);
    EXPECT_EQ(rows.all()[1].at, 3);
    EXPECT_EQ(rows.all()[2].until, 5);

    struct Case {
        const char* start;  // how row 1 begins
        double moment;      // firstSeen's `after`, lastSeenBefore's `before`
        double expected;
    } firsts[] = {
        {"WAITING", -1e9, 1}, {"WAITING", 4, 6}, {"WAITING", 6, 6}, {"CALLING", -1e9, 4}, {"RINGING", -1e9, -1}};
    for (const Case& c : firsts)
        EXPECT_EQ(rows.firstSeen(c.start, c.moment), c.expected) << c.start << " after " << c.moment;
    // The last read before the moment; a sighting that lasts up to it or past it
    // counts at its start.
    const Case lasts[] = {{"WAITING 0", 4, 3},   {"WAITING 0", 3, 2}, {"WAITING 0", 2, 1},
                          {"WAITING 0", 1.5, 1}, {"CALLING", 10, 5},  {"RINGING", 10, -1}};
    for (const Case& c : lasts)
        EXPECT_EQ(rows.lastSeenBefore(c.start, c.moment), c.expected) << c.start << " before " << c.moment;
}

TEST(StoryKeyboard, AWaitOnAWakeSourceEndsWithItsInput) {
    FakeClock clock(Noon);
    TextScreen screen;
    StoryKeyboard user(clock, screen);
    user.inputOn(7, [] { return Noon + 3; });
    EXPECT_EQ(user.waitKey(10), "");
    EXPECT_EQ(clock.elapsed(), Noon + 10) << "not a wake source of this wait";
    user.addWakeSource(7);
    EXPECT_EQ(user.waitKey(10), "");
    EXPECT_EQ(clock.elapsed(), Noon + 10) << "input that is there ends the wait at once";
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
            for (int reads = 0; reads < 100000; ++reads) c.polls ? user.poll() : user.waitKey(WaitForever);
            ADD_FAILURE() << "not stuck";
        } catch (const StoryStuck& stuck) {
            EXPECT_NE(std::string(stuck.what()).find("\"NEVER SHOWN\""), std::string::npos) << stuck.what();
        }
        EXPECT_LE(clock.elapsed(), Noon + 60.01);
    }
}

}  // namespace
}  // namespace zv
