/*
 * Feeds logs to PurgeScan in pieces and checks what it hands on. scan() joins the runs given to
 * the callback, so each case in the table compares one purged text however the bytes were cut: in
 * one block, in small equal blocks, and in two blocks at each possible place. A PurgeScan gets its
 * cutoff when built, then feed() for the blocks in order, then finish(), and its counts are read
 * after that. Two more tests look at what the joined text cannot show: how kept lines are grouped
 * into runs, and that PurgeCutoff decides as keptByPurge() does.
 */
#include "log/purge_scan.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "fakes/case_name.hpp"
#include "log/date_key.hpp"
#include "log_text.hpp"

namespace zv::test {
namespace {

using namespace std::string_literals;

const std::string L89 = logEntry("OLD YEAR", "12-31-89");
const std::string L90 = logEntry("ON THE DAY", "03-15-90");
const std::string L91 = logEntry("NEXT YEAR", "01-01-91");
// The cutoff is the date of L90 itself, and L90 stays: only older lines go.
const std::string Cutoff = cutoffKey("03-15-90");

// The log in blocks of the given sizes (the last one repeated), then the end.
std::string scan(const std::string& log, std::vector<std::size_t> sizes, PurgeCount* count = nullptr) {
    std::string out;
    PurgeScan s(Cutoff, [&](std::string_view run) { out += run; });
    std::size_t at = 0;
    // The position moves by the bytes taken, since substr() cuts the last block to what is left.
    // No size may be 0, which would keep the loop from moving on, and the list needs at least one
    // entry.
    for (std::size_t i = 0; at < log.size(); ++i) {
        const std::string block = log.substr(at, sizes[std::min(i, sizes.size() - 1)]);  // a buffer of its own
        s.feed(block);
        at += block.size();
    }
    s.finish();
    if (count) *count = s.count();
    return out;
}

struct ScanCase {
    const char* what;
    std::string log;
    std::string purged;
    // Lines count up to the first Ctrl-Z; empty and short ones are read but not kept.
    long read, kept;
};

std::ostream& operator<<(std::ostream& os, const ScanCase& c) { return os << c.what; }

class ScanOfALog : public ::testing::TestWithParam<ScanCase> {};

// However the log's bytes are cut into blocks, the purged log is the same.
TEST_P(ScanOfALog, GivesThePurgedLogInBlocksOfAnySize) {
    const ScanCase& c = GetParam();
    PurgeCount count;
    EXPECT_EQ(scan(c.log, {c.log.size() + 1}, &count), c.purged) << "in one block";
    EXPECT_EQ(count.read, c.read);
    EXPECT_EQ(count.kept, c.kept);
    for (std::size_t size : {1u, 2u, 3u, 59u, 60u, 61u})
        EXPECT_EQ(scan(c.log, {size}), c.purged) << "blocks of " << size;
    // The second size is more than what is left, so this tries every cut into two non-empty
    // blocks, also between a CR and its LF.
    for (std::size_t cut = 1; cut < c.log.size(); ++cut) {
        EXPECT_EQ(scan(c.log, {cut, c.log.size()}, &count), c.purged) << "cut after byte " << cut;
        EXPECT_EQ(count.read, c.read) << "cut after byte " << cut;
    }
}

const std::string LongKept = L91 + std::string(300, 'y');

// In the case of lone line ends, L91, L89, L90, an empty line before CR LF, L91 and an empty line
// between LF and CR make 6 read and 3 kept: CR LF is one end, LF CR two. Literals with NULs need
// the s suffix, or the text would stop at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Purge, ScanOfALog,
    ::testing::Values(
        ScanCase{"kept and dropped lines in CR LF", dosText({L89, L90, "SHORT", L91, L89}), dosText({L90, L91}), 5, 2},
        ScanCase{"an empty log", "", "", 0, 0},
        ScanCase{"a last line without line end", L89 + "\r\n" + L91, L91 + "\r\n", 2, 1},
        ScanCase{"lone LF and lone CR line ends", L91 + "\n" + L89 + "\r" + L90 + "\r\r\n" + L91 + "\n\r",
                 dosText({L91, L90, L91}), 6, 3},
        ScanCase{"NULs are no text: where a line begins, inside its date columns and after it",
                 // counted as text, the NULs would move both dates out of their columns
                 "\0\0"s + L91.substr(0, 55) + "\0"s + L91.substr(55) + "\0\r\n"s + L90.substr(0, 53) + "\0\0"s +
                     L90.substr(53) + "\r\n\0\0"s,
                 dosText({L91, L90}), 2, 2},
        ScanCase{"a line longer than the blocks, decided on its date columns", dosText({L89, LongKept, L89}),
                 dosText({LongKept}), 3, 1},
        ScanCase{"a log ending in CR LF, Ctrl-Z and NUL keeps them", dosText({L89, L91}) + "\x1A\0"s,
                 dosText({L91}) + "\x1A\0"s, 2, 1},
        ScanCase{"lines after a Ctrl-Z in the middle stay unchanged, old ones too",
                 dosText({L89, L91}) + "\x1A" + L90 + "\r\n" + L89 + "\n\0"s,
                 dosText({L91}) + "\x1A" + L90 + "\r\n" + L89 + "\n\0"s, 2, 1},
        ScanCase{"a Ctrl-Z ending a kept line's text", L91 + "\x1A" + "rest\r\n", L91 + "\r\n\x1A" + "rest\r\n", 1, 1},
        ScanCase{"a Ctrl-Z ending a dropped line's text", L89 + "\x1A" + "rest", "\x1Arest", 1, 0},
        ScanCase{"a Ctrl-Z where a line would begin, after NULs", L91 + "\r\n\0\0\x1A\x1A"s, L91 + "\r\n\x1A\x1A", 1,
                 1},
        ScanCase{"nothing but a Ctrl-Z and text", "\x1A" + L89 + "\r\n", "\x1A" + L89 + "\r\n", 0, 0}),
    test::caseName<ScanCase>);

// scan() joins its runs, so it would not notice four separate lines here in place of one piece.
TEST(PurgeScan, KeptLinesOfABlockAreHandedOnAsOneRun) {
    // A log in date order: what stays after the dropped lines is one piece of the block.
    const std::string log = dosText({L89, L89, L90, L91, L91, L90});
    std::vector<std::string> runs;
    PurgeScan s(Cutoff, [&](std::string_view run) { runs.emplace_back(run); });
    s.feed(log);
    s.finish();
    EXPECT_EQ(runs, std::vector<std::string>{dosText({L90, L91, L91, L90})});
}

TEST(PurgeCutoff, DecidesAsTheTextComparisonDoes) {
    // Every typed date against lines whose date columns are whole, cut short or
    // hold bytes above 127: the one comparison of numbers and the text rule agree.
    const std::string dates[] = {"03-15-90", "03-15-  ", "12-31-99", "01-01-00", "\xFF\xFF-\xFF\xFF-\xFF\xFF", "03-1"};
    std::vector<std::string> lines = {"", "SHORT", L89, L90, L91, logEntry("HIGH", "\xB3\xB3-15-90")};
    for (std::size_t length : {52u, 53u, 57u, 58u, 59u, 60u, 61u}) lines.push_back(L90.substr(0, length));
    for (const std::string& date : dates) {
        const PurgeCutoff cutoff(cutoffKey(date));
        for (const std::string& line : lines)
            EXPECT_EQ(cutoff.keeps(line), keptByPurge(dateKey(line), cutoffKey(date))) << date << " / " << line;
    }
}

}  // namespace
}  // namespace zv::test
