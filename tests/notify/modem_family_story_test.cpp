// Stories of a new user with each modem family hayes-sim plays: the probe finds
// the initialization string, and with it in the settings ACTIVATE counts a call's
// rings, names its caller, lists it and pages, whatever the family's words for
// rings and callers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/activate_story.hpp"
#include "fakes/modem_families.hpp"
#include "modem/modem_probe.hpp"

namespace zv {
namespace {

using namespace zv::test;
using Lines = std::vector<std::string>;

TEST(ModemFamilyStory, TheProbesStringCountsTheRingsAndNamesTheCallerInActivate) {
    for (const ModemFamily& f : ModemFamilies) {
        SCOPED_TRACE(f.personality);
        // Ring count 2, call wait 1; rings 3.6 s apart; the pager answers after a second.
        ActivateStory a({"1", "", "2", "1", "T", "5551234", "CALLS.LOG"}, "connect", 1, 3.6);
        a.w.modem.playFamily(f.personality);
        const ProbeReport probe = probeModem(a.w.modem, a.w.clock, 1, "COM1:");
        ASSERT_TRUE(probe.answered) << probe.failure;
        ASSERT_EQ(probe.initString, f.init);
        a.derived.initString = probe.initString;

        StoryKeyboard& user = a.w.user;
        user.on(waiting(0)).then([&] { a.w.modem.call(1, 3, "5551234", "JOHN DOE"); });
        user.on(rowShows(1, "CALLING PAGER NUMBER"));
        user.on(waiting(0)).press(Esc);
        ASSERT_TRUE(a.run()) << screenText(a.w.screen);

        EXPECT_EQ(a.events.lines, (Lines{"ring 1", f.caller, "ring 2", "ring 3", "call 3", "pager CONNECT"}));
        ASSERT_EQ(a.events.calls.size(), 1u);
        EXPECT_EQ(a.events.calls[0].number, "5551234");
        const std::string row6 = rowUtf8(a.w.screen, 6);
        EXPECT_TRUE(row6.starts_with(" 1  01-15-1990  12:00:")) << row6;
        const std::string listed = "   3 Rings  5551234" + (f.name.empty() ? "" : "  " + f.name);
        EXPECT_TRUE(row6.ends_with(listed)) << row6;
        EXPECT_NE(a.w.modem.heard.find("ATZ0\r\r" + f.init + "\r\rATS0=0\r"), std::string::npos)
            << "the probe's string prepares the modem for calls";
    }
}

}  // namespace
}  // namespace zv
