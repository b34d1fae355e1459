#pragma once
// What the command line and the environment choose about each finished call.
#include <string>

#include "notify/page_rule.hpp"

namespace zv {

struct NotifyOptions {
    // Dial the pager after the call wait (--pager, the default) or leave it out
    // (--no-pager: no countdown either, waiting resumes at once).
    bool pager = true;
    // Keep received calls in the call log (--log-calls).
    bool logCalls = false;
    // The program run for each finished call (--on-call); empty for none.
    std::string onCall;
    // The program run for each call while it still rings (--on-ring); empty for none.
    std::string onRing;
    // The block list (--block); empty for none.
    std::string blockFile;
    // Whom the pager is called for (--page-for).
    PageFor pageFor = PageFor::All;
    // Hang up on a blocked caller as soon as it is known (--hang-up-blocked).
    bool hangUpBlocked = false;
};

}  // namespace zv
