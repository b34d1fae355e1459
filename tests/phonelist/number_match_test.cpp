// Which entry of the DIALER list a caller's number belongs to.
#include "phonelist/number_match.hpp"

#include <gtest/gtest.h>

namespace zv {
namespace {

// A list as a user keeps it: numbers typed in any form, in the order of the file.
const std::vector<DialerEntry> List = {
    {"MOM", "555-1234", ""},       {"OFFICE", "(708) 555-9876", ""}, {"BOB", "1-312-555-4444", ""},
    {"EXTENSION", "12345", ""},    {"DOOR CODE", "*#WT", ""},        {"", "708-555-7777", ""},
    {"NEIGHBOUR", "555-7777", ""}, {"AUNT JO", "312 555 1234", ""},  {"JANE", "708-555-1234", ""},
};

// A match takes at least 7 digits, compared from the end. 6305551234 agrees with MOM's 5551234 in
// all its 7 digits, and with JANE's 7085551234 only in those same 7, which is not the whole of
// either number. 7085551234 agrees with MOM in 7 digits and with JANE in 10, so the longer match
// wins.
TEST(NumberMatch, ACallerNumberFindsItsEntry) {
    // Some cases give the same number twice with another reason, so the text in what says which
    // rule a failure breaks.
    struct Case {
        const char* what;
        const char* number;  // as caller ID gives it
        const char* named;   // "" for none
    } cases[] = {
        {"the local form of a listed number", "5551234", "MOM"},
        {"a formatted caller number", "555-9876", "OFFICE"},
        {"the national form of a local entry", "6305551234", "MOM"},
        {"the national form of a national entry", "7085559876", "OFFICE"},
        {"a leading 1 before a national entry", "17085559876", "OFFICE"},
        {"a local number of an entry kept with its leading 1", "5554444", "BOB"},
        {"the national number of an entry kept with its leading 1", "3125554444", "BOB"},
        {"two entries match as long: the first in the list", "5551234", "MOM"},
        {"two entries match: the longer match wins over the first", "7085551234", "JANE"},
        {"the longer match wins, with a leading 1", "13125551234", "AUNT JO"},
        {"the same digits at the start but not at the end", "5551234999", ""},
        {"one digit differs", "5551235", ""},
        {"a zero is a digit like any other", "55501234", ""},
        {"a number of 6 digits that ends an entry", "551234", ""},
        {"a short number equal to a short entry", "12345", ""},
        {"no digits at all, as written in an entry without digits", "*#WT", ""},
        {"an entry without a name matches nothing, not even better", "7085557777", "NEIGHBOUR"},
        {"out of area", "OUT OF AREA", ""},
        {"private", "PRIVATE", ""},
        {"out of area as the bare letter", "O", ""},
        {"private as the bare letter", "P", ""},
        {"no number", "", ""},
    };
    for (const Case& c : cases) {
        // An index into List, or no value; the list is not copied or reordered.
        const auto at = entryForNumber(c.number, List);
        // No match becomes the empty text that the table uses for nobody.
        EXPECT_EQ(at ? List[*at].name : std::string(), c.named) << c.what << ": " << c.number;
    }
}

// With nothing to compare the answer is no index, not index 0.
TEST(NumberMatch, AnEmptyListNamesNobody) { EXPECT_EQ(entryForNumber("5551234", {}), std::nullopt); }

}  // namespace
}  // namespace zv
