#include "notify/caller_names.hpp"

#include <new>
#include <utility>

#include "phonelist/number_match.hpp"
#include "platform/error_messages.hpp"

namespace zv {

CallerNames::CallerNames(Files& files, std::string listFile) : files_(files), listFile_(std::move(listFile)) {}

ListedName CallerNames::lookup(const std::string& callerNumber) {
    ListedName result;
    if (listFile_.empty() || dialDigits(callerNumber).size() < LeastMatchingDigits) return result;
    refresh(result);
    if (const auto at = entryForNumber(callerNumber, entries_)) result.name = entries_[*at].name;
    return result;
}

void CallerNames::refresh(ListedName& result) {
    try {
        const std::optional<FileStamp> before = files_.stamp(listFile_);
        if (!failing_ && before == readStamp_) return;
        // The stamp taken before the reading is kept, so that a list written while
        // it was read (and read half old, half new) is read again at the next call.
        entries_ = before ? readDialerList(files_, listFile_) : std::vector<DialerEntry>{};
        readStamp_ = before;
        if (std::exchange(failing_, false)) result.recovered = true;
        return;
    } catch (const PlatformError& failure) {
        if (!failing_) result.failure = failure;
    } catch (const std::bad_alloc&) {
        if (!failing_) result.failure = PlatformError(err::OutOfMemory, listFile_ + ": out of memory");
    }
    entries_.clear();
    failing_ = true;
}

void tellListedName(EventSink& events, const ListedName& listed) {
    if (listed.failure)
        events.error(listed.failure->code(), errorMessage(listed.failure->code()),
                     "dialer list not read: " + std::string(listed.failure->what()));
    if (listed.recovered) events.recovered();
}

}  // namespace zv
