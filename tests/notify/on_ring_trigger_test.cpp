// When the on-ring program starts for a call that still rings.
#include "notify/on_ring_trigger.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zv {
namespace {

// Each case plays one call as pairs of ring tally and caller known, with one expected answer per
// pair. The start is due at the first step that has a counted ring and either a known caller or a
// tally of two, and later steps answer false. For {1, false}, {1, true}, {2, true} the answers are
// false, true, false.
TEST(OnRingTrigger, OncePerCallWhenTheCallerIsKnownOrAtTheSecondRing) {
    struct Step {
        long tally;
        bool callerKnown;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<bool> due;
    } cases[] = {
        {"caller ID between the first and the second ring",
         {{1, false}, {1, true}, {2, true}, {3, true}},
         {false, true, false, false}},
        {"no caller ID: the second ring", {{1, false}, {2, false}, {3, false}}, {false, true, false}},
        {"caller ID after the second ring has started the program already",
         {{1, false}, {2, false}, {2, true}},
         {false, true, false}},
        {"a caller reported before any ring is counted", {{0, true}, {1, true}}, {false, true}},
        {"one ring without caller ID", {{1, false}}, {false}},
    };
    for (const Case& c : cases) {
        // The trigger remembers that it has fired, so each case needs a fresh one.
        OnRingTrigger trigger;
        std::vector<bool> due;
        for (const Step& s : c.steps) due.push_back(trigger.due(s.tally, s.callerKnown));
        EXPECT_EQ(due, c.due) << c.what;
    }
}

TEST(OnRingTrigger, TheNextCallStartsItAgain) {
    OnRingTrigger trigger;
    EXPECT_TRUE(trigger.due(2, false));
    EXPECT_FALSE(trigger.due(3, false));
    // Without callOver() the trigger would stay spent after its start at tally 2, and the known
    // caller at ring 1 below would get false.
    trigger.callOver();
    EXPECT_FALSE(trigger.due(1, false));
    EXPECT_TRUE(trigger.due(1, true));
}

}  // namespace
}  // namespace zv
