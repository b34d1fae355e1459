// The modem's output cut into lines, however the bursts cut it.
#include "modem/reply_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

using Lines = std::vector<std::string>;

// Every line the bursts ended, in order.
Lines linesOf(const std::vector<std::string>& bursts, ReplyLines& reader) {
    Lines all;
    for (const std::string& burst : bursts)
        for (std::string& line : reader.feed(burst)) all.push_back(std::move(line));
    return all;
}

TEST(ReplyLines, EachLineIsGivenOnceWhenItsEndHasCome) {
    struct Case {
        const char* what;
        std::vector<std::string> bursts;
        Lines lines;
        std::string pending;
    };
    const std::vector<Case> cases{
        {"numeric results, one burst", {"2\r1\r"}, {"2", "1"}, ""},
        {"verbose results with their blank lines", {"\r\nRING\r\n\r\nCONNECT 2400\r\n"}, {"RING", "CONNECT 2400"}, ""},
        {"a digit and its CR in two bursts", {"7", "\r"}, {"7"}, ""},
        {"1 and, later, 0 and CR", {"1", "0\r"}, {"10"}, ""},
        {"the echo cut inside the number", {"ATDT555", "1234\r", "3\r"}, {"ATDT5551234", "3"}, ""},
        {"CR and LF in two bursts", {"\r", "\n4\r", "\n"}, {"4"}, ""},
        {"a lone LF ends a line", {"OK\nERROR\n"}, {"OK", "ERROR"}, ""},
        {"a line whose end has not come", {"0\r", "NMBR = 555"}, {"0"}, "NMBR = 555"},
        {"control characters and blanks are kept", {"\x1b[2J1\r", " 1 \r"}, {"\x1b[2J1", " 1 "}, ""},
        {"nothing but line ends", {"\r\r\n\n", "\r"}, {}, ""},
        {"no burst", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyLines reader;
        EXPECT_EQ(linesOf(c.bursts, reader), c.lines);
        EXPECT_EQ(reader.pending(), c.pending);
    }
}

// A modem that sends without a line end costs no more than the limit; the line's
// beginning, which says what it is, is kept.
TEST(ReplyLines, ALineKeepsItsFirstCharactersUpToTheLimit) {
    ReplyLines reader;
    const std::string start = "CONNECT 2400";
    EXPECT_TRUE(reader.feed(start).empty());
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(reader.feed(std::string(100, 'x')).empty());
    EXPECT_EQ(reader.pending().size(), ReplyLines::LineLimit);
    const Lines lines = reader.feed("\r1\r");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], start + std::string(ReplyLines::LineLimit - start.size(), 'x'));
    EXPECT_EQ(lines[1], "1") << "the next line begins afresh";
}

}  // namespace
}  // namespace zv
