/*
 * Each check refreshes the block list before matching the number, and carries what the refresh met
 * in its verdict for a separate step to tell.
 */
#include "notify/blocked_callers.hpp"

#include "base/error_messages.hpp"

namespace zv {

BlockVerdict BlockedCallers::check(const std::string& number) {
    BlockVerdict verdict;
    if (list_.fileName().empty()) return verdict;
    const auto refreshed = list_.refresh();
    verdict.failure = refreshed.failure;
    verdict.recovered = refreshed.recovered;
    // The index fits only the entries as this refresh left them, so the name is copied out here.
    if (const auto at = blockingEntry(number, list_.entries())) {
        verdict.blocked = true;
        verdict.name = list_.entries()[*at].name;
    }
    return verdict;
}

void tellBlockVerdict(EventSink& events, const BlockVerdict& verdict) {
    // A verdict with neither failure nor recovery sends nothing.
    if (verdict.failure)
        events.tell(ErrorEvent{verdict.failure->code(), errorMessage(verdict.failure->code()),
                               "block list not read: " + std::string(verdict.failure->what())});
    if (verdict.recovered) events.tell(RecoveredEvent{});
}

}  // namespace zv
