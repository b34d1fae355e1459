/*
 * Checks how the texts of the settings become the values the program works with. settingsNumber
 * turns a text into a whole number, and deriveSettings builds the port, the counts and the dial
 * strings from the entries. Both are called directly, without a file or a screen.
 */
#include "settings/derived_settings.hpp"

#include <gtest/gtest.h>

#include "fakes/settings_file.hpp"

namespace zv {
namespace {

// Blanks are skipped even between digits, so "4 2 .6" is 42.6 and gives 43. Reading stops at the
// first character that cannot go on: "1.2.3" is read as 1.2 and gives 1. Halves go to the even
// neighbour, 2.5 to 2 and 3.5 to 4. Results are held within -32768 and 32767, and a text without a
// number gives 0.
TEST(SettingsNumber, ReadsLikeTheNumberOfASettingsText) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"2.5", 2},    {"3.5", 4},   {" 90", 90},      {"1 5", 15},        {"", 0},         {"abc", 0},
        {"12abc", 12}, {"-3", -3},   {"+7", 7},        {"1.5", 2},         {"0.5", 0},      {"-2.5", -2},
        {"1E2", 100},  {"1d2", 100}, {"2.5E1", 25},    {"1e", 1},          {"1.2.3", 1},    {"\t4\r\n", 4},
        {".", 0},      {"-", 0},     {"99999", 32767}, {"-99999", -32768}, {"1E99", 32767}, {"4 2 .6", 43},
    };
    for (const Case& c : cases) EXPECT_EQ(settingsNumber(c.text), c.value) << "text: \"" << c.text << "\"";
}

TEST(DerivedSettings, ComeFromTheSettingsTexts) {
    const SettingsValues v = test::settingsWith({{Setting::ComPort, "2"},
                                                 {Setting::InitString, "ATV0"},
                                                 {Setting::RingCount, "3"},
                                                 {Setting::CallWait, " 90"},
                                                 {Setting::PhoneType, "T"},
                                                 {Setting::PagerNumber, "5551234"},
                                                 {Setting::LogFileName, "CALLS.LOG"}});
    DerivedSettings d = deriveSettings(v);
    EXPECT_EQ(d.comPort, 2);
    EXPECT_EQ(d.comDevice, "COM2:");
    EXPECT_EQ(d.initString, "ATV0");
    EXPECT_EQ(d.ringCount, 3);
    EXPECT_EQ(d.callWait, 90);
    EXPECT_EQ(d.dialPrefix, "ATDT");
    EXPECT_EQ(d.dialCommand, "ATDT5551234");
    EXPECT_EQ(d.logFileName, "CALLS.LOG");
}

// The entry is compared as it stands, with no trimming or change of case; whatever is not exactly
// "T" dials by pulse.
TEST(DerivedSettings, DialPrefixIsToneOnlyForExactlyT) {
    struct Case {
        const char* entry;
        const char* prefix;
    } cases[] = {{"T", "ATDT"}, {"t", "ATDP"}, {"T ", "ATDP"}, {"P", "ATDP"}, {"", "ATDP"}, {"Tone", "ATDP"}};
    for (const Case& c : cases) {
        SettingsValues v{};
        v[Setting::PhoneType] = c.entry;
        EXPECT_EQ(deriveSettings(v).dialPrefix, c.prefix) << "entry 5: \"" << c.entry << "\"";
    }
}

// The port number is not checked here: an empty entry reads as 0 and gives COM0:. Without a pager
// number the dial command is the bare prefix.
TEST(DerivedSettings, EmptySettingsGiveZerosAndPulse) {
    DerivedSettings d = deriveSettings(SettingsValues{});
    EXPECT_EQ(d.comPort, 0);
    EXPECT_EQ(d.comDevice, "COM0:");
    EXPECT_EQ(d.ringCount, 0);
    EXPECT_EQ(d.callWait, 0);
    EXPECT_EQ(d.dialCommand, "ATDP");
    EXPECT_EQ(d.logFileName, "");
}

}  // namespace
}  // namespace zv
