// How a caller is shown: the CALLS RECEIVED row, the caller while it rings, the log line.
#include "notify/caller_rows.hpp"

#include <gtest/gtest.h>

#include "log/log_line.hpp"
#include "notify/received_call_log.hpp"

namespace zv {
namespace {

// Thirty characters long, so the rows below have what is left of ReceivedRowWidth after these for
// the number and the names.
const std::string Record = "12-23-2026  20:25:26   3 Rings";

// The rows differ in which of number, caller ID name and listed name are empty. Two names that
// differ only in case count as the same, and the listed spelling is the one shown. The last two
// rows sit on either side of the width limit: 30 for the record plus 46 makes 76 and fits, while
// one more S makes 77, so the caller ID's name is dropped whole instead of being cut.
TEST(CallerRows, TheListRowPutsTheListedNameFirst) {
    struct Case {
        const char* what;
        std::string number, callerIdName, listedName;
        std::string row;  // after the record
    } cases[] = {
        {"no caller ID, not listed", "", "", "", ""},
        {"caller ID only", "5551234", "JOHN DOE", "", "  5551234  JOHN DOE"},
        {"listed, the caller ID's name after it", "7085551234", "WIRELESS CALLER", "Mom",
         "  7085551234  Mom  WIRELESS CALLER"},
        {"listed, the caller ID's name the same", "5551234", "MOM", "Mom", "  5551234  Mom"},
        {"listed, no name from caller ID", "5551234", "", "MOM", "  5551234  MOM"},
        {"listed, the caller ID's name just fits the row", "17085551234", "WIRELESS CALLER", "AUNT JOSEPHINE",
         "  17085551234  AUNT JOSEPHINE  WIRELESS CALLER"},
        {"listed, the caller ID's name would pass the row's end", "17085551234", "WIRELESS CALLER", "AUNT JOSEPHINES",
         "  17085551234  AUNT JOSEPHINES"},
    };
    for (const Case& c : cases) {
        const std::string row = receivedRow(Record, c.number, c.callerIdName, c.listedName);
        EXPECT_EQ(row, Record + c.row) << c.what;
        EXPECT_LE(row.size(), ReceivedRowWidth) << c.what;
    }
}

TEST(CallerRows, TheRingingCallerIsNamedAndNumberedInCapitals) {
    EXPECT_EQ(ringingCallerText("", "", ""), "");
    EXPECT_EQ(ringingCallerText("7085551234", "WIRELESS CALLER", "Mom"), "CALLER: MOM  7085551234");
    EXPECT_EQ(ringingCallerText("5551234", "smith john", ""), "CALLER: SMITH JOHN  5551234");
    EXPECT_EQ(ringingCallerText("5551234", "", ""), "CALLER: 5551234");
    EXPECT_EQ(ringingCallerText("", "PRIVATE", ""), "CALLER: PRIVATE");
    // The space after \x81 also ends the escape in the source; a hex digit right behind it would
    // be read as part of the same character.
    EXPECT_EQ(ringingCallerText("5551234", "", "Mom \x81"), "CALLER: MOM \x81  5551234")
        << "letters beyond ASCII stay as they are";
}

TEST(CallerRows, TheLogLineNamesTheCallerByTheListedName) {
    const LocalTime firstRing{2026, 12, 23, 20, 25, 26, 0};
    struct Case {
        std::string callerIdName, listedName, column;
    } cases[] = {
        {"WIRELESS CALLER", "MOM", "MOM"},
        {"WIRELESS CALLER", "", "WIRELESS CALLER"},
        {"", "", "INCOMING CALL"},
    };
    for (const Case& c : cases) {
        // The listed name wins over the caller ID's, and INCOMING CALL stands in when both are
        // empty.
        const std::string line =
            receivedCallLine(loggedCallerName(c.callerIdName, c.listedName), "7085551234", firstRing, 3);
        // The padding is an unsigned subtraction, so a column text in this table must not be
        // longer than LogNameWidth.
        EXPECT_EQ(line.substr(0, LogNameWidth), c.column + std::string(LogNameWidth - c.column.size(), ' '));
        // The number starts right at the end of the name column, with no separator of its own.
        EXPECT_EQ(line.substr(LogNameWidth, 10), "7085551234");
    }
}

}  // namespace
}  // namespace zv
