// The DIALER list names the callers it knows, read again only when it changed.
#include "notify/caller_names.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>

#include "fakes/recording_sink.hpp"
#include "fakes/test_program.hpp"
#include "platform/files/posix_files.hpp"

namespace zv {
namespace {

namespace fs = std::filesystem;
using test::RecordingSink;
using test::TestProgram;
using test::WorkFolder;

constexpr const char* ListFile = "ZADOVAZI.DIR";

std::string entry(const std::string& name, const std::string& number) {
    std::string s = name;
    s.resize(30, ' ');
    return s + number + "\r\n";
}

// Another program (an editor) writes the list in place, a moment after it was last
// written, so that its time differs even where its size does not.
void otherProgramWrites(WorkFolder& folder, const std::string& bytes) {
    const bool existed = fs::exists(ListFile);
    const fs::file_time_type before = existed ? fs::last_write_time(ListFile) : fs::file_time_type::clock::now();
    folder.write(ListFile, bytes);
    fs::last_write_time(ListFile, before + std::chrono::seconds(2));
}

// Real files that count how often the list is opened and stamped, and can fail
// the reading of lines or do something in the middle of it.
struct WatchedFiles : PosixFiles {
    int opens = 0;
    int stamps = 0;
    bool readsFail = false;
    std::function<void()> duringRead;

    using PosixFiles::openInput;
    FileHandle openInput(const std::string& name, LineEnds ends) override {
        ++opens;
        return PosixFiles::openInput(name, ends);
    }
    std::optional<FileStamp> stamp(const std::string& name) override {
        ++stamps;
        return PosixFiles::stamp(name);
    }
    std::string readLine(FileHandle h) override {
        if (readsFail) raise(err::DiskMediaError, "ZADOVAZI.DIR: bad sector");
        if (duringRead) std::exchange(duringRead, {})();
        return PosixFiles::readLine(h);
    }
};

TEST(CallerNames, TheListIsReadAgainOnlyWhenAnotherProgramChangedIt) {
    WorkFolder folder;
    WatchedFiles files;
    otherProgramWrites(folder, entry("MOM", "555-1234") + entry("OFFICE", "708-555-9876"));
    CallerNames names(files, ListFile);

    EXPECT_EQ(names.lookup("7085551234").name, "MOM");
    EXPECT_EQ(names.lookup("17085559876").name, "OFFICE");
    EXPECT_EQ(names.lookup("3125550000").name, "");
    EXPECT_EQ(files.opens, 1) << "three calls, one reading";

    const int stamps = files.stamps;
    EXPECT_EQ(names.lookup("PRIVATE").name, "");
    EXPECT_EQ(names.lookup("551234").name, "");
    EXPECT_EQ(files.stamps, stamps) << "a number that can match nothing does not look at the list";

    // Between two calls the entry is renamed in place: the same size, a later time.
    otherProgramWrites(folder, entry("MUM", "555-1234") + entry("OFFICE", "708-555-9876"));
    EXPECT_EQ(names.lookup("5551234").name, "MUM");
    EXPECT_EQ(files.opens, 2);
    // ... and removed.
    otherProgramWrites(folder, entry("OFFICE", "708-555-9876"));
    EXPECT_EQ(names.lookup("5551234").name, "");
    EXPECT_EQ(files.opens, 3);
    EXPECT_EQ(folder.read(ListFile), entry("OFFICE", "708-555-9876")) << "the list is only read";
}

TEST(CallerNames, TheDialersOwnSaveIsSeenAtTheNextCall) {
    TestProgram p;
    saveDialerList(p.sys.files, p.sys.trap, ListFile, {DialerEntry{"MOM", "5551234", ""}});
    CallerNames names(p.files, ListFile);
    EXPECT_EQ(names.lookup("5551234").name, "MOM");

    // F2 in the DIALER, as soon as the call is over.
    std::vector<DialerEntry> list = loadDialerList(p.sys.files, p.sys.trap, ListFile);
    list[0].name = "MUM";
    list[0].line.clear();
    saveDialerList(p.sys.files, p.sys.trap, ListFile, list);
    EXPECT_EQ(names.lookup("5551234").name, "MUM");
}

TEST(CallerNames, AMissingListNamesNobodyAndIsNoFailure) {
    WorkFolder folder;
    WatchedFiles files;
    CallerNames names(files, ListFile);
    const ListedName missing = names.lookup("5551234");
    EXPECT_EQ(missing.name, "");
    EXPECT_FALSE(missing.failure);
    EXPECT_FALSE(fs::exists(ListFile)) << "looking does not make the list";
    otherProgramWrites(folder, entry("MOM", "5551234"));
    EXPECT_EQ(names.lookup("5551234").name, "MOM") << "a list made later is read at the next call";

    CallerNames none(files, "");
    const int stamps = files.stamps;
    EXPECT_FALSE(none.lookup("5551234").failure) << "no DIALER FILE NAME: no list and no failure";
    EXPECT_EQ(files.stamps, stamps);
}

// A list that cannot be read leaves the calls unnamed and is told once, however
// many calls come, until a call finds it readable again; it is never written.
TEST(CallerNames, AListThatCannotBeReadIsToldOnceAndLeftAsItIs) {
    struct Case {
        const char* what;
        std::function<void(WorkFolder&, WatchedFiles&)> breakIt, mendIt;
        int code;
        std::string keptBytes;  // what the list holds while it fails ("" for no file)
    } cases[] = {
        {"a folder put at the list's name",
         [](WorkFolder&, WatchedFiles&) {
             fs::remove(ListFile);
             fs::create_directory(ListFile);
         },
         [](WorkFolder& f, WatchedFiles&) {
             fs::remove(ListFile);
             f.write(ListFile, entry("MOM", "5551234"));
         },
         err::PathFileAccessError, ""},
        {"a disk that fails while the list is read, the same list read again once it works",
         [](WorkFolder& f, WatchedFiles& files) {
             files.readsFail = true;
             otherProgramWrites(f, entry("DAD", "5551234"));
         },
         [](WorkFolder&, WatchedFiles& files) { files.readsFail = false; }, err::DiskMediaError,
         entry("DAD", "5551234")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkFolder folder;
        WatchedFiles files;
        RecordingSink events;
        otherProgramWrites(folder, entry("MOM", "5551234"));
        CallerNames names(files, ListFile);
        auto call = [&] {
            const ListedName listed = names.lookup("7085551234");
            tellListedName(events, listed);
            return listed;
        };
        EXPECT_EQ(call().name, "MOM");

        c.breakIt(folder, files);
        const ListedName failed = call();
        EXPECT_EQ(failed.name, "") << "the list read before is not used either";
        ASSERT_TRUE(failed.failure);
        EXPECT_EQ(failed.failure->code(), c.code);
        const ListedName again = call();
        EXPECT_EQ(again.name, "");
        EXPECT_FALSE(again.failure) << "told once";
        if (!c.keptBytes.empty()) {
            EXPECT_EQ(folder.read(ListFile), c.keptBytes);
        }

        c.mendIt(folder, files);
        const ListedName mended = call();
        EXPECT_TRUE(mended.recovered);
        EXPECT_NE(mended.name, "");
        EXPECT_FALSE(call().recovered) << "told once";
        EXPECT_EQ(events.lines, (std::vector<std::string>{"error " + std::to_string(c.code), "recovered"}));
    }
}

TEST(CallerNames, AListWrittenWhileItWasReadIsReadAgainAtTheNextCall) {
    WorkFolder folder;
    WatchedFiles files;
    otherProgramWrites(folder, entry("MOM", "5551234"));
    // Written in place once the reading has begun, as long as before.
    files.duringRead = [&] { otherProgramWrites(folder, entry("BOB", "5554444")); };
    CallerNames names(files, ListFile);
    EXPECT_EQ(names.lookup("5551234").name, "MOM") << "read as it was";
    EXPECT_EQ(names.lookup("5554444").name, "BOB");
    EXPECT_EQ(files.opens, 2);
}

}  // namespace
}  // namespace zv
