// Whom the pager is called for, and the words that say why a call was not.
#include "notify/page_rule.hpp"

#include <gtest/gtest.h>

namespace zv {
namespace {

using Reason = PageDecision::Reason;

// The table fixes the order of the checks: being listed outweighs being blocked, and being blocked
// outweighs the rule's own reason. Under PageFor::Known an empty number that is blocked gives
// Blocked, not UnknownCaller.
TEST(PageRule, EachRuleAndCaller) {
    struct Case {
        PageFor rule;
        const char* number;
        bool listed;
        bool blocked;
        Reason reason;
    };
    // PageFor::Known goes by the number's text: "PRIVATE", "OUT OF AREA" and an empty number count
    // as unknown, while an unlisted 7085551234 is paged. PageFor::All pages even for an empty
    // number.
    const Case cases[] = {
        {PageFor::All, "7085551234", false, false, Reason::None},
        {PageFor::All, "", false, false, Reason::None},
        {PageFor::All, "PRIVATE", false, false, Reason::None},
        {PageFor::All, "8005550199", false, true, Reason::Blocked},
        {PageFor::All, "7085551234", true, true, Reason::None},  // a listed caller is never blocked
        {PageFor::Listed, "7085551234", true, false, Reason::None},
        {PageFor::Listed, "7085551234", false, false, Reason::NotListed},
        {PageFor::Listed, "", false, false, Reason::NotListed},
        {PageFor::Listed, "8005550199", false, true, Reason::Blocked},  // blocked says more
        {PageFor::Known, "7085551234", false, false, Reason::None},
        {PageFor::Known, "PRIVATE", false, false, Reason::UnknownCaller},
        {PageFor::Known, "OUT OF AREA", false, false, Reason::UnknownCaller},
        {PageFor::Known, "", false, false, Reason::UnknownCaller},
        {PageFor::Known, "", false, true, Reason::Blocked},
    };
    for (const Case& c : cases) {
        const PageDecision d = pageDecision(c.rule, c.number, c.listed, c.blocked);
        EXPECT_EQ(d.reason, c.reason) << static_cast<int>(c.rule) << " '" << c.number << "' listed " << c.listed
                                      << " blocked " << c.blocked;
        // paged() has to agree with the reason in each row, so None is the one value that means
        // the pager is called.
        EXPECT_EQ(d.paged(), c.reason == Reason::None);
    }
}

// A paged call has empty words in both forms, so a caller can show or send them without asking
// paged() first.
TEST(PageRule, WordsForTheEventAndTheScreen) {
    struct Case {
        Reason reason;
        const char* event;
        const char* notice;
    };
    const Case cases[] = {
        {Reason::None, "", ""},
        {Reason::Blocked, "blocked", "NOT PAGED: BLOCKED CALLER"},
        {Reason::NotListed, "not listed", "NOT PAGED: CALLER NOT LISTED"},
        {Reason::UnknownCaller, "unknown caller", "NOT PAGED: UNKNOWN CALLER"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageDecision{c.reason}.eventWord(), c.event);
        EXPECT_EQ(PageDecision{c.reason}.notice(), c.notice);
    }
}

// The words match exactly and in lower case. Anything else, the empty string included, gives
// nullopt and not a default rule, which leaves it to the caller to refuse the option.
TEST(PageRule, TheOptionsWords) {
    EXPECT_EQ(pageForOf("all"), PageFor::All);
    EXPECT_EQ(pageForOf("listed"), PageFor::Listed);
    EXPECT_EQ(pageForOf("known"), PageFor::Known);
    EXPECT_EQ(pageForOf("ALL"), std::nullopt);
    EXPECT_EQ(pageForOf(""), std::nullopt);
    EXPECT_EQ(pageForOf("some"), std::nullopt);
}

}  // namespace
}  // namespace zv
