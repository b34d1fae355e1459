// Stories of whom ACTIVATE pages for, on the fake modem and clock: a call the rules
// leave out is listed and logged, its countdown and pager call left out, and row 4
// says why until the next call; a blocked caller is hung up on while it rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/activate_story.hpp"
#include "fakes/story.hpp"

namespace zv {
namespace {

using namespace zv::test;
using Lines = std::vector<std::string>;

// Caller ID on, ring count 2, call wait 1, a call log, and Mom on the DIALER list.
struct ScreeningStory : ActivateStory {
    ScreeningStory()
        : ActivateStory({"1", "ATE0V0+VCID=1", "2", "1", "T", "5551234", "CALLS.LOG", "PHONE.DIR"}, "connect", 1, 3.6) {
        w.folder.write("PHONE.DIR", std::string("Mom") + std::string(27, ' ') + "708-555-1234\r\n");
        options.logCalls = true;
    }
    // --block with withheld numbers in the list, and --hang-up-blocked.
    void hangsUpOnWithheldNumbers() {
        w.folder.write("BLOCK.TXT", "PRIVATE\n");
        options.blockFile = "BLOCK.TXT";
        options.hangUpBlocked = true;
    }
};

TEST(CallScreeningStory, ACallNotPagedForSaysWhyOnRow4AndHasNoPagerCall) {
    struct Case {
        const char* name;
        std::string blockList;
        PageFor pageFor;
        std::string number;
        std::string notice;
    };
    const Case cases[] = {
        {"blocked", "8005550199 WARRANTY\n", PageFor::All, "8005550199", "NOT PAGED: BLOCKED CALLER"},
        {"not listed", "", PageFor::Listed, "5559999", "NOT PAGED: CALLER NOT LISTED"},
        {"unknown", "", PageFor::Known, "", "NOT PAGED: UNKNOWN CALLER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreeningStory a;
        if (!c.blockList.empty()) {
            a.w.folder.write("BLOCK.TXT", c.blockList);
            a.options.blockFile = "BLOCK.TXT";
        }
        a.options.pageFor = c.pageFor;
        StoryKeyboard& user = a.w.user;
        std::string row4, row6;
        user.on(waiting(0)).then([&] { a.w.modem.call(1, 3, c.number, ""); });
        user.on(rowShows(4, c.notice)).then([&] {
            row4 = rowUtf8(a.w.screen, 4);
            row6 = rowUtf8(a.w.screen, 6);
            // The next call, from Mom, is paged for, and the notice goes with it.
            a.w.modem.call(1, 3, "7085551234", "");
        });
        user.on(rowShows(1, "CALLING PAGER NUMBER"));
        user.on(waiting(0)).then([&] { row4 = row4 + "|" + rowUtf8(a.w.screen, 4); }).press(Esc);
        ASSERT_TRUE(a.run()) << screenText(a.w.screen);

        EXPECT_EQ(row4, c.notice + "|") << "until the next call";
        EXPECT_TRUE(row6.starts_with(" 1  01-15-1990  12:00:")) << "listed all the same: " << row6;
        ASSERT_EQ(a.events.calls.size(), 2u);
        EXPECT_FALSE(a.events.calls[0].paged);
        EXPECT_TRUE(a.events.calls[1].paged);
        EXPECT_EQ(a.w.modem.heard.find("ATDT"), a.w.modem.heard.rfind("ATDT")) << "one pager call, for Mom";
        const std::string log = a.w.folder.read("CALLS.LOG");
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "both calls logged: " << log;
    }
}

// A blocked caller with --hang-up-blocked: the modem takes the line as soon as the
// caller ID names it and drops it 1.5 s later; the call is listed with its one ring.
TEST(CallScreeningStory, ABlockedCallerIsHungUpOnWhileItRings) {
    ScreeningStory a;
    a.hangsUpOnWithheldNumbers();
    StoryKeyboard& user = a.w.user;
    user.on(waiting(0)).then([&] { a.w.modem.call(1, 6, "P", "P"); });
    user.on(rowShows(4, "NOT PAGED: BLOCKED CALLER")).press(Esc);
    ASSERT_TRUE(a.run()) << screenText(a.w.screen);

    ASSERT_EQ(a.events.calls.size(), 1u);
    EXPECT_TRUE(a.events.calls[0].hungUp);
    EXPECT_EQ(a.events.calls[0].rings, 1);
    const double taken = a.w.modem.firstNote("ATH1");
    ASSERT_GT(taken, 0);
    EXPECT_NEAR(a.w.modem.firstNote("ATH0", taken) - taken, 1.5, 0.02);
    EXPECT_EQ(a.w.modem.heard.find("ATDT"), std::string::npos);
}

// ESC while the modem holds the line of a blocked caller: ACTIVATE leaves, and the
// line is given back at once, not kept off the hook while the main menu waits.
TEST(CallScreeningStory, EscWhileTheLineIsHeldHangsUp) {
    ScreeningStory a;
    a.hangsUpOnWithheldNumbers();
    StoryKeyboard& user = a.w.user;
    user.on(waiting(0)).then([&] { a.w.modem.call(1, 6, "P", "P"); });
    user.on(rowShows(4, "CALLER: PRIVATE")).press(Esc);
    ASSERT_TRUE(a.run()) << screenText(a.w.screen);

    const double taken = a.w.modem.firstNote("ATH1");
    ASSERT_GT(taken, 0);
    const double dropped = a.w.modem.firstNote("ATH0", taken);
    ASSERT_GT(dropped, 0) << "the line stays taken";
    EXPECT_LT(dropped - taken, 1.0) << "given back as ESC left, not after the hold";
}

}  // namespace
}  // namespace zv
