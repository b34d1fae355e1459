#pragma once
// Whom the pager is called for: every call that rang often enough (the default),
// only the callers the DIALER list names, or only callers that sent a number; and
// never a caller on the block list, unless the DIALER list names them too.
//
// A call that is not paged for is still a call: it is listed, logged on request,
// told and handed to the on-call program; only the countdown and the pager call are
// left out, and the decision says why, in the words the event and the screen use.
#include <optional>
#include <string>
#include <string_view>

namespace zv {

enum class PageFor { All, Listed, Known };

// The --page-for word (all, listed, known), or none for any other text.
std::optional<PageFor> pageForOf(std::string_view word);

struct PageDecision {
    enum class Reason { None, Blocked, NotListed, UnknownCaller };
    Reason reason = Reason::None;

    bool paged() const { return reason == Reason::None; }
    // The event's "not_paged" text: "blocked", "not listed", "unknown caller";
    // empty when the call is paged for.
    std::string_view eventWord() const;
    // The ACTIVATE screen's row 4 notice: "NOT PAGED: BLOCKED CALLER", ...; empty
    // when the call is paged for.
    std::string_view notice() const;
};

// What the rules make of a finished call. number: its caller ID's number (empty
// without caller ID); listed: the DIALER list names the caller; blocked: the block
// list holds the caller.
PageDecision pageDecision(PageFor rule, std::string_view number, bool listed, bool blocked);

// The caller sent a number of its own: not withheld, not out of area, not missing.
bool sentNumber(std::string_view number);

}  // namespace zv
