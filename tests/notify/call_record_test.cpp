/*
 * Checks the text made for a finished call and the list that keeps the newest fifteen of them. The
 * first test compares whole strings from callRecord(); the list tests grow one CallList through
 * addCall(), then hold its slots against callCount and callNumber().
 */
#include "notify/call_record.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zv {
namespace {

LocalTime at(int year, int month, int day, int hour, int minute, int second, int hundredths) {
    return LocalTime{year, month, day, hour, minute, second, hundredths};
}

// Hundredths round to the nearest second, with 50 going up: 14:22:05 and 49 hundredths stays at
// 05, and 50 gives 06. The carry must run through minute, hour, day, month and year, leap days
// included. The ring count follows three spaces unpadded, and one ring still reads "Rings".
TEST(CallRecord, DateTimeAndRings) {
    struct Case {
        LocalTime when;
        long rings;
        std::string text;
    } cases[] = {
        {at(1990, 1, 15, 14, 22, 5, 0), 3, "01-15-1990  14:22:05   3 Rings"},
        {at(1990, 1, 15, 14, 22, 5, 49), 1, "01-15-1990  14:22:05   1 Rings"},
        {at(1990, 1, 15, 14, 22, 5, 50), 1, "01-15-1990  14:22:06   1 Rings"},
        {at(1990, 1, 15, 14, 22, 59, 50), 2, "01-15-1990  14:23:00   2 Rings"},
        {at(1990, 1, 15, 14, 59, 59, 99), 2, "01-15-1990  15:00:00   2 Rings"},
        {at(1990, 1, 15, 23, 59, 59, 50), 4, "01-16-1990  00:00:00   4 Rings"},
        {at(1990, 1, 31, 23, 59, 59, 50), 4, "02-01-1990  00:00:00   4 Rings"},
        {at(1992, 2, 28, 23, 59, 59, 75), 4, "02-29-1992  00:00:00   4 Rings"},
        {at(1991, 2, 28, 23, 59, 59, 75), 4, "03-01-1991  00:00:00   4 Rings"},
        {at(1999, 12, 31, 23, 59, 59, 50), 5, "01-01-2000  00:00:00   5 Rings"},
        {at(2024, 7, 4, 9, 5, 7, 0), 0, "07-04-2024  09:05:07   0 Rings"},
        {at(2024, 7, 4, 9, 5, 7, 0), 12, "07-04-2024  09:05:07   12 Rings"},
    };
    for (const Case& c : cases) EXPECT_EQ(callRecord(c.when, c.rings), c.text);
}

TEST(CallRecord, BlankSlots) {
    EXPECT_TRUE(isBlankSlot(""));
    EXPECT_TRUE(isBlankSlot("     "));
    EXPECT_FALSE(isBlankSlot(" x "));
}

// Until the list is full, a call's number is also its slot; slot 0 stays empty.
TEST(CallList, TheFirstFifteenCallsGoIntoTheirOwnSlots) {
    CallList calls;
    for (int n = 1; n <= 15; ++n) {
        addCall(calls, "call " + std::to_string(n));
        EXPECT_EQ(calls.callCount, n);
        EXPECT_EQ(calls.slots[static_cast<std::size_t>(n)], "call " + std::to_string(n));
        EXPECT_EQ(callNumber(calls, n), n);
    }
    EXPECT_EQ(calls.slots[0], "");
}

TEST(CallList, LaterCallsKeepTheNewestFifteenWithTheirOwnNumbers) {
    CallList calls;
    for (int n = 1; n <= 17; ++n) addCall(calls, "call " + std::to_string(n));
    EXPECT_EQ(calls.callCount, 17);
    EXPECT_EQ(calls.slots[0], "") << "nothing is written outside slots 1 to 15";
    // The oldest calls drop out of slot 1: after 17 calls it holds 17 - 15 + 1 = 3.
    for (int slot = 1; slot <= 15; ++slot) {
        EXPECT_EQ(calls.slots[static_cast<std::size_t>(slot)], "call " + std::to_string(slot + 2));
        EXPECT_EQ(callNumber(calls, slot), slot + 2);
    }
    // The same sum far past the first overflow: 1000 - 15 + 1 = 986.
    for (int n = 18; n <= 1000; ++n) addCall(calls, "call " + std::to_string(n));
    EXPECT_EQ(calls.slots[1], "call 986");
    EXPECT_EQ(calls.slots[15], "call 1000");
    EXPECT_EQ(callNumber(calls, 1), 986);
}

}  // namespace
}  // namespace zv
