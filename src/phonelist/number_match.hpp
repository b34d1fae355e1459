#pragma once
// Which entry of the dialing directory a caller's number belongs to.
//
// Only dial digits are compared: the list keeps "555-1234" as typed, caller ID may
// send "7085551234" or "17085551234". A number matches an entry when the digits of
// one end with the digits of the other and the shorter of them has at least 7
// digits, so the local, national and long-distance forms of one number meet while a
// short number (an extension, a code) names nobody. Where several entries match,
// the longest match wins, then the first in the list. An entry without digits or
// without a name matches nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phonelist/dialer_list.hpp"

namespace zv {

inline constexpr std::size_t LeastMatchingDigits = 7;

// The characters 0 to 9 of a number, in order.
std::string dialDigits(std::string_view number);

// How many digits two numbers share at their end when they match (the shorter's
// length), or 0 when they do not.
std::size_t matchingDigits(std::string_view callerDigits, std::string_view entryDigits);

// The index of the entry that names the caller's number, or none.
std::optional<std::size_t> entryForNumber(std::string_view callerNumber, const std::vector<DialerEntry>& entries);

}  // namespace zv
