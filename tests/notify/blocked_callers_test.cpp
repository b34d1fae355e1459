// The block list as the calls meet it: read again when it changes, and a list that
// cannot be read blocks nobody and is told once.
#include "notify/blocked_callers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "fakes/recording_sink.hpp"
#include "fakes/test_program.hpp"
#include "platform/files/posix_files.hpp"

namespace zv {
namespace {

namespace fs = std::filesystem;
// Each test writes, edits or replaces one list file between calls to check() on the same
// BlockedCallers, so what is tested is how a live object follows the file. The name is relative,
// and the std::filesystem calls resolve it against the current directory.
constexpr const char* BlockFile = "BLOCK.TXT";

// Another program writes the list, a moment after it was last written.
void edit(test::WorkFolder& folder, const std::string& bytes) {
    const bool existed = fs::exists(BlockFile);
    // Taken before the write, which replaces the stamp. A new file has none, so the clock's
    // present time stands in.
    const fs::file_time_type before = existed ? fs::last_write_time(BlockFile) : fs::file_time_type::clock::now();
    folder.write(BlockFile, bytes);
    // Two writes in quick succession could carry the same stamp; two seconds past the old one,
    // they differ.
    fs::last_write_time(BlockFile, before + std::chrono::seconds(2));
}

TEST(BlockedCallers, AnEditIsSeenAtTheNextCaller) {
    test::WorkFolder folder;
    PosixFiles files;
    BlockedCallers blocked(files, BlockFile);
    EXPECT_FALSE(blocked.check("8005550199").blocked) << "no file yet: nobody is blocked";
    edit(folder, "8005550199 CAR WARRANTY\n");
    // The caller has a leading 1 that the list's entry lacks, and still matches.
    const BlockVerdict verdict = blocked.check("18005550199");
    EXPECT_TRUE(verdict.blocked);
    EXPECT_EQ(verdict.name, "CAR WARRANTY");
    edit(folder, "# forgiven\n");
    EXPECT_FALSE(blocked.check("8005550199").blocked);
}

TEST(BlockedCallers, NoListBlocksNobody) {
    test::WorkFolder folder;
    PosixFiles files;
    BlockedCallers none(files, "");
    folder.write(BlockFile, "UNKNOWN\n");
    EXPECT_FALSE(none.check("").blocked);
}

TEST(BlockedCallers, AListThatCannotBeReadBlocksNobodyAndIsToldOnce) {
    test::WorkFolder folder;
    PosixFiles files;
    test::RecordingSink events;
    edit(folder, "PRIVATE\n");
    BlockedCallers blocked(files, BlockFile);
    EXPECT_TRUE(blocked.check("PRIVATE").blocked);

    fs::remove(BlockFile);
    // A directory under the list's name exists but can't be read as a file, unlike a missing list.
    fs::create_directory(BlockFile);
    for (int call = 0; call < 3; ++call) {
        const BlockVerdict verdict = blocked.check("PRIVATE");
        EXPECT_FALSE(verdict.blocked) << "pages go on as without the list";
        tellBlockVerdict(events, verdict);
    }
    // Three failed checks, one line.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"error " + std::to_string(err::PathFileAccessError)}));

    fs::remove(BlockFile);
    edit(folder, "PRIVATE\n");
    const BlockVerdict again = blocked.check("PRIVATE");
    EXPECT_TRUE(again.blocked);
    EXPECT_TRUE(again.recovered);
}

}  // namespace
}  // namespace zv
