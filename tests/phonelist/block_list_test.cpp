// The block list: which lines are entries, and which callers they block.
#include "phonelist/block_list.hpp"

#include <gtest/gtest.h>

#include "fakes/open_descriptors.hpp"
#include "fakes/temp_folder.hpp"
#include "platform/files/posix_files.hpp"

namespace zv {
namespace {

using Kind = BlockEntry::Kind;

// One line of the file and what parseBlockLine must make of it; std::nullopt stands for a line
// that gives no entry.
struct LineCase {
    const char* line;
    std::optional<BlockEntry> entry;
};

// The leading words made of digits and punctuation join into the number, and the name runs from
// the first word with a letter in it to the end. "800 555 0199 ROBOT 2" thus gives 8005550199 and
// "ROBOT 2": the last 2 comes after a word of the name and stays in it.
TEST(BlockList, EachLineIsAnEntryOrNothing) {
    const LineCase cases[] = {
        {"8005550199", BlockEntry{Kind::Number, "8005550199", ""}},
        {"  800-555-0199   CAR WARRANTY  ", BlockEntry{Kind::Number, "8005550199", "CAR WARRANTY"}},
        {"+1 (800) 555.0199", BlockEntry{Kind::Number, "18005550199", ""}},
        {"800 555 0199 ROBOT 2", BlockEntry{Kind::Number, "8005550199", "ROBOT 2"}},
        {"8005550199 # the robocaller", BlockEntry{Kind::Number, "8005550199", ""}},
        {"\t8005550199\tCAR WARRANTY\t ", BlockEntry{Kind::Number, "8005550199", "CAR WARRANTY"}},
        // A name may begin with a digit: the number ends before the word it is in.
        {"8005550199 2ND MORTGAGE", BlockEntry{Kind::Number, "8005550199", "2ND MORTGAGE"}},
        {"(708) 555-1234 1-800-FLOWERS", BlockEntry{Kind::Number, "7085551234", "1-800-FLOWERS"}},
        {"PRIVATE", BlockEntry{Kind::Private, "", ""}},
        {"private  # withheld numbers", BlockEntry{Kind::Private, "", ""}},
        {"Out  of Area", BlockEntry{Kind::OutOfArea, "", ""}},
        {"UNKNOWN", BlockEntry{Kind::Unknown, "", ""}},
        {"# a comment", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"555BAD", std::nullopt},  // no number as a word of its own
        {"PRIVATELY", std::nullopt},
        {"--- ---", std::nullopt},  // a number without digits
        {"MOM 7085551234", std::nullopt},
    };
    for (const LineCase& c : cases) EXPECT_EQ(parseBlockLine(c.line), c.entry) << '"' << c.line << '"';
}

// Numbers are compared from their last digit backwards. 8005550199 agrees with SHORT in 7 digits
// and with LONG in 10, so LONG wins although it stands second.
TEST(BlockList, ACallerIsBlockedByItsEntry) {
    // The order counts, since the cases below name an entry by its index in this list.
    const std::vector<BlockEntry> entries = {
        {Kind::Number, "5550199", "SHORT"},
        {Kind::Number, "18005550199", "LONG"},
        {Kind::Private, "", ""},
        {Kind::Number, "123", "TOO SHORT TO MATCH"},
    };
    struct Case {
        const char* number;
        // Index into the entries, or std::nullopt when the caller is let through.
        std::optional<std::size_t> entry;
    };
    const Case cases[] = {
        {"8005550199", 1},      // the longer match wins over the first
        {"5550199", 0},         // the same 7 digits: the first entry
        {"(800) 555-0199", 1},  // digits only are compared
        {"7085551234", std::nullopt},
        {"PRIVATE", 2},
        {"OUT OF AREA", std::nullopt},  // no such entry
        {"", std::nullopt},             // no UNKNOWN entry
        {"123", std::nullopt},          // fewer than 7 digits match nothing
    };
    for (const Case& c : cases) EXPECT_EQ(blockingEntry(c.number, entries), c.entry) << '"' << c.number << '"';
}

// Each word blocks its own kind of call only. An empty number is blocked by the UNKNOWN entry,
// here at index 1, and PRIVATE gets through because this list has no such entry.
TEST(BlockList, TheWordsBlockTheCallsWithoutANumber) {
    const std::vector<BlockEntry> entries = {{Kind::OutOfArea, "", ""}, {Kind::Unknown, "", ""}};
    EXPECT_EQ(blockingEntry("OUT OF AREA", entries), 0u);
    EXPECT_EQ(blockingEntry("", entries), 1u);
    EXPECT_EQ(blockingEntry("PRIVATE", entries), std::nullopt);
    EXPECT_EQ(blockingEntry("7085551234", entries), std::nullopt);
}

TEST(BlockList, IsReadWithAnyLineEndAndAMissingFileBlocksNobody) {
    test::TempFolder folder("zadovazi-block");
    PosixFiles files;
    const std::string file = folder / "BLOCK.TXT";
    EXPECT_TRUE(readBlockList(files, file).empty());
    // One text holds every line end the reader must take: LF, CR LF, a lone CR, and none after the
    // last line. The byte-order mark stands before a comment here.
    folder.write("BLOCK.TXT", "\xEF\xBB\xBF# robocalls\n8005550199 WARRANTY\r\nPRIVATE\rUNKNOWN");
    const std::vector<BlockEntry> expected = {
        {Kind::Number, "8005550199", "WARRANTY"}, {Kind::Private, "", ""}, {Kind::Unknown, "", ""}};
    // Counted before the reading, so a descriptor it leaves open shows as a difference.
    const long open = test::openDescriptors();
    EXPECT_EQ(readBlockList(files, file), expected);
    EXPECT_EQ(test::openDescriptors(), open) << "the file is closed again";
    // The literal is split after the mark because a hex escape takes all the hex digits that
    // follow it; the digits of the number would become part of \xBF.
    folder.write("BLOCK.TXT",
                 "\xEF\xBB\xBF"
                 "8005550199\n");
    EXPECT_EQ(readBlockList(files, file), (std::vector<BlockEntry>{{Kind::Number, "8005550199", ""}}))
        << "a byte-order mark before the first entry";
}

}  // namespace
}  // namespace zv
