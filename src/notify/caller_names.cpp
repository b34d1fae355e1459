/*
 * Refreshes the dialer list at most once per lookup, finds the caller's entry by number and
 * carries a failure or recovery back in the result, which tellListedName turns into events.
 */
#include "notify/caller_names.hpp"

#include <utility>

#include "base/error_messages.hpp"
#include "phonelist/number_match.hpp"

namespace zv {

CallerNames::CallerNames(Files& files, std::string listFile) : list_(files, std::move(listFile), readDialerList) {}

ListedName CallerNames::lookup(const std::string& callerNumber) {
    ListedName result;
    // Returning before the refresh leaves a failure or recovery to be met by a later lookup that
    // does refresh.
    if (list_.fileName().empty() || dialDigits(callerNumber).size() < LeastMatchingDigits) return result;
    const auto refreshed = list_.refresh();
    result.failure = refreshed.failure;
    result.recovered = refreshed.recovered;
    // The index holds only for the entries as just refreshed.
    if (const auto at = entryForNumber(callerNumber, list_.entries())) result.name = list_.entries()[*at].name;
    return result;
}

void tellListedName(EventSink& events, const ListedName& listed) {
    if (listed.failure)
        events.tell(ErrorEvent{listed.failure->code(), errorMessage(listed.failure->code()),
                               "dialer list not read: " + std::string(listed.failure->what())});
    if (listed.recovered) events.tell(RecoveredEvent{});
}

}  // namespace zv
