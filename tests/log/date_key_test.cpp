/*
 * Checks the keys a purge compares: the year moved in front of month and day, so that plain text
 * order is date order within a century. Lines and typed dates go through separate functions but
 * must give keys of the same form, since keptByPurge compares the two.
 */
#include "log/date_key.hpp"

#include <gtest/gtest.h>

#include "log_text.hpp"

namespace zv::test {
namespace {

TEST(DateKey, YearFirstThenMonthAndDay) {
    EXPECT_EQ(dateKey(logEntry("SMITH", "03-15-90")), "9003-15");
    EXPECT_EQ(dateKey(logEntry("SMITH", "12-31-89")), "8912-31");
    EXPECT_EQ(cutoffKey("03-15-90"), "9003-15");
    EXPECT_EQ(cutoffKey("03-15-  "), "  03-15");  // typed without its year
    EXPECT_EQ(cutoffKey("  -  -  "), "    -  ");  // cleared with Backspace
}

TEST(DateKey, ShortLinesGiveShorterKeys) {
    const std::string full = logEntry("SMITH", "03-15-90");
    // The date fills columns 53 to 60. A line of 58 characters ends at the second dash and has no
    // year digit; one of 59 has only the 9, which still goes in front: 903-15.
    struct Case {
        std::size_t length;
        std::string key;
    } cases[] = {
        {0, ""}, {52, ""}, {53, "0"}, {55, "03-"}, {57, "03-15"}, {58, "03-15"}, {59, "903-15"}, {60, "9003-15"},
    };
    for (const auto& c : cases) EXPECT_EQ(dateKey(full.substr(0, c.length)), c.key) << "length " << c.length;
}

TEST(DateKey, PurgeKeepsOnlyLinesDatedOnOrAfterTheCutoff) {
    // The cutoff key is 9003-15: line C gives 9003-14 and goes, while B gives an equal key and
    // stays.
    const std::string cutoff = cutoffKey("03-15-90");
    struct Case {
        std::string line;
        bool kept;
    } cases[] = {
        {logEntry("A", "12-31-89"), false},  // the day before, a year earlier
        {logEntry("B", "03-15-90"), true},   // BEFORE means strictly before
        {logEntry("C", "03-14-90"), false},
        {logEntry("D", "03-16-90"), true},
        {logEntry("E", "01-01-91"), true},
        {logEntry("F", "01-01-00"), false},  // year 00 comes before year 90
        {"SHORT LINE", false},
        {"", false},
        {logEntry("H", "\xB3\xB3-15-90"), true},  // bytes above 127 compare as high codes
    };
    for (const auto& c : cases) EXPECT_EQ(keptByPurge(dateKey(c.line), cutoff), c.kept) << c.line;
}

TEST(DateKey, DateWithoutYearRemovesNothingThatHasADate) {
    // This key starts with two blanks, which sort below "0", so even 00-00-00 (key 0000-00) is
    // kept.
    const std::string cutoff = cutoffKey("03-15-  ");
    for (const char* date : {"01-01-00", "12-31-99", "03-14-90", "00-00-00"})
        EXPECT_TRUE(keptByPurge(dateKey(logEntry("X", date)), cutoff)) << date;
    EXPECT_FALSE(keptByPurge(dateKey("SHORT"), cutoff));
}

}  // namespace
}  // namespace zv::test
