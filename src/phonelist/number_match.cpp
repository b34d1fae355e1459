#include "phonelist/number_match.hpp"

#include <algorithm>

namespace zv {

std::string dialDigits(std::string_view number) {
    std::string digits;
    for (char c : number)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

std::size_t matchingDigits(std::string_view callerDigits, std::string_view entryDigits) {
    const std::size_t shorter = std::min(callerDigits.size(), entryDigits.size());
    if (shorter < LeastMatchingDigits) return 0;
    const bool sameEnd =
        callerDigits.substr(callerDigits.size() - shorter) == entryDigits.substr(entryDigits.size() - shorter);
    return sameEnd ? shorter : 0;
}

std::optional<std::size_t> entryForNumber(std::string_view callerNumber, const std::vector<DialerEntry>& entries) {
    const std::string caller = dialDigits(callerNumber);
    std::optional<std::size_t> best;
    std::size_t bestDigits = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // An entry without a name could name nobody, and must not hide one that can.
        if (entries[i].name.empty()) continue;
        const std::size_t digits = matchingDigits(caller, dialDigits(entries[i].number));
        // Strictly longer: among equal matches the first in the list stays.
        if (digits > bestDigits) {
            best = i;
            bestDigits = digits;
        }
    }
    return best;
}

}  // namespace zv
