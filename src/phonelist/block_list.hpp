#pragma once
// The callers the user never wants to be paged for: a plain text file (the --block
// option), one entry a line.
//
// How this works: "#" starts a comment, to the end of the line; blanks around an
// entry do not count, and a line left empty is no entry. An entry is one of the
// words PRIVATE, OUT OF AREA or UNKNOWN (in any case: a withheld number, one the
// network could not give, and a call that brought no caller ID at all), or a number
// with an optional name after it: "8005550199 CAR WARRANTY". The number is the
// first word, or the first words when its groups stand apart ("+1 (800) 555 0199"),
// up to the first word that holds more than dial digits and + ( ) . -, where the
// name begins ("8005550199 2ND LINE"); it keeps the dial digits only, so
// "800-555-0199" is the same entry; it blocks a caller whose number matches it as a
// DIALER entry would (one ends with the other, at least 7 digits: see
// number_match.hpp). A line whose first word is neither a number nor one of the
// three words is no entry either, so a typo blocks nobody.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.hpp"

namespace zv {

struct BlockEntry {
    enum class Kind { Number, Private, OutOfArea, Unknown };
    Kind kind = Kind::Number;
    std::string digits;  // Number: the dial digits of the entry's number
    std::string name;    // Number: the text after the number, if any

    bool operator==(const BlockEntry&) const = default;
};

// The entry a line holds, or none for a comment, a blank line or a line that names
// nothing that can be blocked.
std::optional<BlockEntry> parseBlockLine(std::string_view line);

// Reads the file; a missing file blocks nobody. Any other failure is raised
// (PlatformError), so that a list that is there but cannot be read is never taken
// for an empty one; no file is left open.
std::vector<BlockEntry> readBlockList(Files& files, const std::string& fileName);

// The entry that blocks a caller, or none. number: the caller ID's number as the
// modem gave it ("PRIVATE" and "OUT OF AREA" for a withheld or unavailable one),
// empty when the call brought no caller ID. A number entry blocks the caller whose
// number matches it; of several, the longest match, then the first.
std::optional<std::size_t> blockingEntry(std::string_view number, const std::vector<BlockEntry>& entries);

}  // namespace zv
