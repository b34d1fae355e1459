// What a whole reply line from the modem stands for.
#include "modem/result_codes.hpp"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(ResultOfLine, NumericAndVerboseResultsAndLinesThatAreNone) {
    struct Case {
        const char* line;
        const char* result;
    } cases[] = {
        {"0", "OK"},
        {"1", "CONNECT"},
        {"2", "RING"},
        {"3", "NO CARRIER"},
        {"4", "ERROR"},
        {"5", "CONNECT"},
        {"6", "NO DIALTONE"},
        {"7", "BUSY"},
        {"10", "CONNECT"},  // a numeric code is read by its first character
        {"8", ""},
        {"OK", "OK"},
        {"CONNECT", "CONNECT"},
        {"CONNECT 1200", "CONNECT"},
        {"CONNECT 2400/ARQ", "CONNECT"},
        {"RING", "RING"},
        {"NO CARRIER", "NO CARRIER"},
        {"ERROR", "ERROR"},
        {"NO DIALTONE", "NO DIALTONE"},
        {"BUSY", "BUSY"},
        {"NO ANSWER", "NO ANSWER"},
        {"BUSY  ", "BUSY"},
        {"ATDT5551234;", ""},  // the echo of the dial command
        {"RINGING", ""},
        {"OKAY", ""},
        {"", ""},
        // Caller ID of an incoming call: an ISDN adapter's number on a line of its own
        // and an unformatted packet in hex are no result, whatever their first digit.
        {"7085551234", ""},
        {"17085551234", ""},
        {"0412303130353132333435353531323334", ""},
        {"04123031303531323334353535313233349E", ""},
        {"04123031303531323334353535313233349e", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(resultText(resultOfLine(c.line)), c.result) << '"' << c.line << '"';
}

}  // namespace
}  // namespace zv
