#pragma once
// The names the user gave the callers they know: the DIALER list, looked up by the
// number caller ID gives.
//
// How this works: the list is a WatchedList (see phonelist/watched_list.hpp): read
// again only when its file changed, so the DIALER's own saves and an edit by any
// other program are both seen at the next call, while the calls in between cost one
// look at the file. A missing list names nobody and is no failure. A list that
// cannot be read names nobody either: the lookup that first meets the failure hands
// it back, once (the ACTIVATE screen shows no error screen for it; the watch mode
// tells one error event), every later lookup tries the list again, and the one that
// reads it again says so. The list is only ever read, never written.
#include <optional>
#include <string>
#include <vector>

#include "base/error_trap.hpp"
#include "notify/event_sink.hpp"
#include "phonelist/dialer_list.hpp"
#include "phonelist/watched_list.hpp"
#include "platform/files/files.hpp"

namespace zv {

struct ListedName {
    // The matching entry's name; empty when none matches or no list could be read.
    std::string name;
    // The list could not be read: set by the lookup that met the failure first.
    std::optional<PlatformError> failure;
    // The list was read again after a failure.
    bool recovered = false;
};

class CallerNames {
public:
    // listFile: the DIALER FILE NAME setting with the blanks around it removed; an
    // empty name is no list.
    CallerNames(Files& files, std::string listFile);

    // The name the list gives the caller's number (see phonelist/number_match.hpp).
    // A number that cannot match any entry (fewer than 7 digits, OUT OF AREA,
    // PRIVATE) does not look at the list at all.
    ListedName lookup(const std::string& callerNumber);

private:
    WatchedList<DialerEntry> list_;
};

// Tells the event sink what a lookup met: an error event for a list that could not
// be read, a recovered event when it is read again.
void tellListedName(EventSink& events, const ListedName& listed);

}  // namespace zv
