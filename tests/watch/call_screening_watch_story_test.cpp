// Stories of whom the watch mode pages for: a block list, --page-for listed and
// known, and the hang-up on a blocked caller, on the fake modem and clock. A call
// not paged for is still told, logged and handed to the on-call program.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/watch_command.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/story.hpp"
#include "fakes/watch_story.hpp"
#include "watch/watch_services.hpp"

namespace zv {
namespace {

using namespace zv::test;
using Lines = std::vector<std::string>;

// The watch mode with caller ID on, ring count 2, call wait 1, a call log and the
// DIALER list naming Mom; the modem rings 3.6 s apart and answers a dial at once.
struct ScreeningWatch : WatchStoryRig {
    ScreeningWatch() {
        folder.write("VIVARIZ.CFG",
                     configText({"1", "ATE0V0+VCID=1", "2", "1", "T", "5551234", "CALLS.LOG", "PHONE.DIR"}));
        folder.write("PHONE.DIR", std::string("Mom") + std::string(27, ' ') + "708-555-1234\r\n");
        options.notify.logCalls = true;
        options.notify.onCall = "/usr/local/bin/page-me";
    }
    // One call once the modem is ready; the run stops 20 s after the call is told.
    void run(int rings, const std::string& number, const std::string& name) {
        events.told = [=, this](const std::string& event) {
            if (event == "ready COM1:") stop.in(5, [=, this] { modem.call(0, rings, number, name); });
            if (event.starts_with("call ")) stop.in(20, [this] { stop.asked = true; });
        };
        ASSERT_EQ(runWatch(watch, state, options), 0) << errors.str();
    }
    bool paged() const {
        return std::any_of(events.lines.begin(), events.lines.end(),
                           [](const std::string& e) { return e.starts_with("pager "); });
    }
    bool onCallHas(const std::string& entry) const {
        if (processes.started.empty()) return false;
        const auto& env = processes.started[0].environment;
        return std::find(env.begin(), env.end(), entry) != env.end();
    }
};

TEST(CallScreeningWatchStory, EachRuleAndCaller) {
    struct Case {
        const char* name;
        std::string blockList;  // none when empty
        PageFor pageFor;
        std::string number, callerName;
        bool paged;
        std::string notPaged;
    };
    const Case cases[] = {
        {"no rule: every call", "", PageFor::All, "8005550199", "WARRANTY", true, ""},
        {"a blocked number", "800-555-0199 CAR WARRANTY\n", PageFor::All, "18005550199", "WARRANTY", false, "blocked"},
        {"a number not in the block list", "8005550199\n", PageFor::All, "5559999", "STRANGER", true, ""},
        {"a withheld number blocked", "PRIVATE\n", PageFor::All, "P", "P", false, "blocked"},
        {"no caller ID blocked", "UNKNOWN\n", PageFor::All, "", "", false, "blocked"},
        {"a listed caller is never blocked", "7085551234\n", PageFor::All, "7085551234", "", true, ""},
        {"listed only: a stranger", "", PageFor::Listed, "5559999", "STRANGER", false, "not listed"},
        {"listed only: Mom", "", PageFor::Listed, "17085551234", "WIRELESS CALLER", true, ""},
        {"known only: a number", "", PageFor::Known, "5559999", "STRANGER", true, ""},
        {"known only: withheld", "", PageFor::Known, "P", "P", false, "unknown caller"},
        {"known only: no caller ID", "", PageFor::Known, "", "", false, "unknown caller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreeningWatch s;
        if (!c.blockList.empty()) {
            s.folder.write("BLOCK.TXT", c.blockList);
            s.options.notify.blockFile = "BLOCK.TXT";
        }
        s.options.notify.pageFor = c.pageFor;
        s.run(3, c.number, c.callerName);
        ASSERT_EQ(s.events.calls.size(), 1u) << "a call not paged for is still a call";
        const CallData& call = s.events.calls[0];
        EXPECT_EQ(call.rings, 3);
        EXPECT_EQ(call.paged, c.paged);
        EXPECT_EQ(call.notPaged, c.notPaged);
        EXPECT_FALSE(call.hungUp);
        EXPECT_EQ(s.paged(), c.paged) << "the pager is called only for a call paged for";
        EXPECT_EQ(s.modem.heard.find("ATDT") != std::string::npos, c.paged);
        EXPECT_TRUE(s.onCallHas(std::string("ZADOVAZI_PAGED=") + (c.paged ? "1" : "0")));
        EXPECT_NE(s.folder.read("CALLS.LOG").find("3 RINGS"), std::string::npos) << "logged all the same";
    }
}

// --hang-up-blocked: the blocked caller is hung up on as soon as caller ID names
// it, the line held 1.5 s; its rings stop, and the call is told as hung up on.
TEST(CallScreeningWatchStory, ABlockedCallerIsHungUpOnBeforeTheAnsweringMachineAnswers) {
    ScreeningWatch s;
    s.folder.write("BLOCK.TXT", "8005550199\n");
    s.options.notify.blockFile = "BLOCK.TXT";
    s.options.notify.hangUpBlocked = true;
    s.run(6, "8005550199", "WARRANTY");
    ASSERT_EQ(s.events.calls.size(), 1u);
    EXPECT_TRUE(s.events.calls[0].hungUp);
    EXPECT_FALSE(s.events.calls[0].paged);
    EXPECT_EQ(s.events.calls[0].rings, 1) << "the line taken after the first ring: it rings no more";
    const double taken = s.modem.firstNote("ATH1");
    const double dropped = s.modem.firstNote("ATH0", taken);
    ASSERT_GT(taken, 0);
    EXPECT_LE(taken - s.events.timeOf("caller"), 0.05) << "as soon as the caller is known";
    EXPECT_NEAR(dropped - taken, 1.5, 0.02);
    EXPECT_FALSE(s.paged());
    EXPECT_TRUE(s.onCallHas("ZADOVAZI_HUNG_UP=1"));
}

// A stop while the modem holds a blocked caller's line gives the line back at once:
// a modem that keeps the line when DTR drops (&D0) would leave it off the hook.
TEST(CallScreeningWatchStory, AStopWhileTheLineIsHeldHangsUp) {
    ScreeningWatch s;
    s.folder.write("BLOCK.TXT", "8005550199\n");
    s.options.notify.blockFile = "BLOCK.TXT";
    s.options.notify.hangUpBlocked = true;
    s.events.told = [&s](const std::string& event) {
        if (event == "ready COM1:") s.stop.in(5, [&s] { s.modem.call(0, 6, "8005550199", "WARRANTY"); });
        if (event.starts_with("caller ")) s.stop.in(0.2, [&s] { s.stop.asked = true; });
    };
    ASSERT_EQ(runWatch(s.watch, s.state, s.options), 0) << s.errors.str();
    const double taken = s.modem.firstNote("ATH1");
    ASSERT_GT(taken, 0);
    const double dropped = s.modem.firstNote("ATH0", taken);
    ASSERT_GT(dropped, 0) << "the line stays taken";
    EXPECT_LT(dropped - taken, 1.0) << "given back at the stop, not after the hold";
}

// Never a listed caller, nor one that is only paged for no more: the hang-up is for
// the block list alone, and without the option nobody is hung up on.
TEST(CallScreeningWatchStory, OnlyABlockedCallerIsHungUpOn) {
    struct Case {
        const char* name;
        bool option;
        PageFor pageFor;
        std::string number;
    };
    const Case cases[] = {
        {"a listed caller in the block list", true, PageFor::All, "7085551234"},
        {"an unlisted caller with listed only", true, PageFor::Listed, "5559999"},
        {"a blocked caller without the option", false, PageFor::All, "8005550199"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreeningWatch s;
        s.folder.write("BLOCK.TXT", "8005550199\n7085551234\n");
        s.options.notify.blockFile = "BLOCK.TXT";
        s.options.notify.hangUpBlocked = c.option;
        s.options.notify.pageFor = c.pageFor;
        s.run(3, c.number, "");
        ASSERT_EQ(s.events.calls.size(), 1u);
        EXPECT_FALSE(s.events.calls[0].hungUp);
        EXPECT_EQ(s.events.calls[0].rings, 3);
        EXPECT_EQ(s.modem.heard.find("ATH1"), std::string::npos);
    }
}

// A block list that cannot be read is told once, and the calls are paged as without it.
TEST(CallScreeningWatchStory, ABlockListThatCannotBeReadIsToldAndPagesGoOn) {
    ScreeningWatch s;
    std::filesystem::create_directory("BLOCK.TXT");
    s.options.notify.blockFile = "BLOCK.TXT";
    s.run(3, "8005550199", "WARRANTY");
    ASSERT_EQ(s.events.calls.size(), 1u);
    EXPECT_TRUE(s.events.calls[0].paged);
    EXPECT_TRUE(s.paged());
    EXPECT_EQ(std::count_if(s.events.lines.begin(), s.events.lines.end(),
                            [](const std::string& e) { return e.starts_with("error "); }),
              1);
}

}  // namespace
}  // namespace zv
