#include "notify/page_rule.hpp"

#include "base/blank_text.hpp"
#include "phonelist/number_match.hpp"

namespace zv {

std::optional<PageFor> pageForOf(std::string_view word) {
    if (word == "all") return PageFor::All;
    if (word == "listed") return PageFor::Listed;
    if (word == "known") return PageFor::Known;
    return std::nullopt;
}

std::string_view PageDecision::eventWord() const {
    switch (reason) {
    case Reason::Blocked: return "blocked";
    case Reason::NotListed: return "not listed";
    case Reason::UnknownCaller: return "unknown caller";
    case Reason::None: break;
    }
    return {};
}

std::string_view PageDecision::notice() const {
    switch (reason) {
    case Reason::Blocked: return "NOT PAGED: BLOCKED CALLER";
    case Reason::NotListed: return "NOT PAGED: CALLER NOT LISTED";
    case Reason::UnknownCaller: return "NOT PAGED: UNKNOWN CALLER";
    case Reason::None: break;
    }
    return {};
}

bool sentNumber(std::string_view number) {
    // "PRIVATE" and "OUT OF AREA" have no digits; a number of digits is one sent.
    return !dialDigits(number).empty();
}

PageDecision pageDecision(PageFor rule, std::string_view number, bool listed, bool blocked) {
    using Reason = PageDecision::Reason;
    // The DIALER list's callers are the ones the user knows by name: never blocked.
    if (listed) return {};
    if (blocked) return {Reason::Blocked};
    if (rule == PageFor::Listed) return {Reason::NotListed};
    if (rule == PageFor::Known && !sentNumber(number)) return {Reason::UnknownCaller};
    return {};
}

}  // namespace zv
