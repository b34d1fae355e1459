/*
 * Checks the path of the DIALER list from file to memory and back: lines are parsed into entries,
 * entries are added, edited or removed, and the list is saved. An entry read and not touched goes
 * back as the very line it came from, while one built in memory is laid out anew in columns of 30
 * and 22 characters. Failures pass through the error trap, whose NO arrives as BackToMainMenu and
 * whose YES runs the reading again. The tests with failing disks swap in a PosixFiles that raises
 * at a chosen line, and check that the old list stays whole and no file is left open.
 */
#include "phonelist/dialer_list.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "fakes/as_nobody.hpp"
#include "fakes/open_descriptors.hpp"
#include "fakes/test_program.hpp"

namespace zv {
namespace {

using test::TestProgram;

// Lays out a line as the file has it, the number from column 31 on. resize would also cut a longer
// name, so the tests pass names of at most 30 characters.
std::string at(const std::string& name, const std::string& number) {
    std::string s = name;
    s.resize(30, ' ');
    return s + number;
}

// A name that fills its 30 columns and a number that fills its 22.
const std::string FullName = "BARTHOLOMEW J FITZGERALD-SMYTH";
const std::string FullNumber = "9,,5551234,,,,*123#456";

// Column positions alone divide a line. In the case over 52 columns, 30 for the name, 9 for the
// number and 13 spaces make 52, so "extra" starts in column 53 and belongs to neither field.
TEST(DialerList, LinesGiveNamesAndNumbers) {
    struct Case {
        const char* name;
        std::string line;
        bool entry;
        std::string expectName, expectNumber;
    } cases[] = {
        {"full line", at("MOM", "5551234"), true, "MOM", "5551234"},
        {"name only, short line", "DOCTOR", true, "DOCTOR", ""},
        {"blank line", "     ", false, "", ""},
        {"empty line", "", false, "", ""},
        {"over 52 columns", at("OFFICE", "9,5551234") + std::string(13, ' ') + "extra", true, "OFFICE", "9,5551234"},
        {"number padded", at("A", "  555  "), true, "A", "555"},
        {"a name filling its columns", at(FullName, "5551234"), true, FullName, "5551234"},
        {"both columns full, more after them", at(FullName, FullNumber) + "77", true, FullName, FullNumber},
    };
    for (const Case& c : cases) {
        DialerEntry e;
        EXPECT_EQ(parseDialerLine(c.line, e), c.entry) << c.name;
        // A line that gives no entry leaves nothing in e worth comparing.
        if (!c.entry) continue;
        EXPECT_EQ(e.name, c.expectName) << c.name;
        EXPECT_EQ(e.number, c.expectNumber) << c.name;
        EXPECT_EQ(dialerLine(e), c.line) << c.name << ": an untouched entry is written back as read";
    }
}

// An entry added or edited in the DIALER is written in the file's columns: the
// number always starts in column 31, whatever the name's length.
TEST(DialerList, AnEditedEntryIsWrittenInItsColumns) {
    struct Case {
        std::string name, number, line;
    } cases[] = {
        {"MOM", "5551234", at("MOM", "5551234")},
        {FullName, "5551234", FullName + "5551234"},
        {FullName + "S", "5551234", FullName + "5551234"},  // cut to its 30 columns
        {"A", FullNumber + "99", at("A", FullNumber)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.number);
        // The third field is empty, as for an entry that was never read from a file, so the line
        // has to be built from the name and the number.
        const std::string line = dialerLine(DialerEntry{c.name, c.number, ""});
        EXPECT_EQ(line, c.line);
        DialerEntry back;
        // Reading the line back shows that a text too long for its column was cut there and did
        // not run into the other one.
        ASSERT_TRUE(parseDialerLine(line, back));
        EXPECT_EQ(back.name, c.name.substr(0, DialerNameWidth));
        EXPECT_EQ(back.number, c.number.substr(0, DialerNumberWidth));
    }
}

// Lower case letters that can be dialled come out in upper case, and the rest is dropped. In
// "555;ATH1;ATZ" the T's and the 1 are dial characters and stay, while the semicolons, A, H and Z
// go.
TEST(DialerList, DialStringKeepsOnlyDialCharacters) {
    EXPECT_EQ(dialString("555-1234"), "5551234");
    EXPECT_EQ(dialString("9,w555*#p t"), "9,W555*#PT");
    EXPECT_EQ(dialString("555;ATH1;ATZ"), "555T1T");  // no ";" can end the dial command
    EXPECT_EQ(dialString("\x1b[2J123"), "2123");
}

// A list that does not exist yet is no failure: the trap is not called, and looking for the file
// does not create it.
TEST(DialerList, MissingFileIsAnEmptyList) {
    TestProgram p;
    EXPECT_TRUE(loadDialerList(p.sys.files, p.sys.trap, "ZADOVAZI.DIR").empty());
    EXPECT_TRUE(p.trap.codes.empty());
    EXPECT_FALSE(std::filesystem::exists("ZADOVAZI.DIR"));
}

TEST(DialerList, AListThatCannotBeReadGoesToTheTrapAndIsNotShownEmpty) {
    // Shown empty, the next INS would overwrite the list with one entry.
    struct Case {
        const char* name;
        const char* file;
        int code;
    } cases[] = {
        {"a directory at the list's name", "X.DIR", err::PathFileAccessError},
        {"a missing folder", "NODIR/X.DIR", err::PathNotFound},
    };
    for (const Case& c : cases) {
        // A new program for each case, so that its trap holds the codes of this case alone.
        TestProgram p;
        std::filesystem::create_directory("X.DIR");
        EXPECT_THROW(loadDialerList(p.sys.files, p.sys.trap, c.file), BackToMainMenu) << c.name;
        EXPECT_EQ(p.trap.codes, std::vector<int>{c.code}) << c.name;
    }
}

// Permission bits do not hold back root, so the test runs as an unprivileged user. The function
// returns an empty text for success or else what went wrong, and the status is 0 only for the
// former.
TEST(DialerList, AWriteProtectedListIsNotRewritten) {
    int status = test::runAsNobody([]() -> std::string {
        TestProgram p;
        const std::string kept = at("MOM", "5551234") + "\r\n";
        p.folder.write("X.DIR", kept);
        ::chmod("X.DIR", 0444);
        std::vector<DialerEntry> list = loadDialerList(p.sys.files, p.sys.trap, "X.DIR");
        if (list.size() != 1) return "the protected list did not load";
        list.push_back(DialerEntry{"NEW", "5550001", ""});  // INS
        try {
            saveDialerList(p.sys.files, p.sys.trap, "X.DIR", list);
            return "the save went through";
        } catch (const BackToMainMenu&) {
        }
        if (p.trap.codes != std::vector<int>{err::PermissionDenied}) return "the save failed with another code";
        // Closed before the file is compared, so that anything still waiting to be written would
        // show.
        p.files.closeAll();
        if (p.folder.read("X.DIR") != kept) return "the protected list was rewritten";
        return "";
    });
    if (status == test::CannotDropPrivileges) GTEST_SKIP() << "cannot run as nobody here";
    EXPECT_EQ(status, 0);
}

TEST(DialerList, AddEditAndRemoveLeaveUntouchedLinesAsTheyWere) {
    TestProgram p;
    // A doubled space inside the name, text after the number and a byte above 127: building this
    // line anew from its fields could lose any of them.
    const std::string odd = at("AUNT  JO", "555 0000 ") + "  kept as typed \xE9";
    // The blank line gives no entry, and the Ctrl-Z ends BOB's line, which has no line end: three
    // entries in all.
    p.folder.write("X.DIR", at("MOM", "5551234") + "\r\n\r\n" + odd + "\r\n" + at("BOB", "5559876") + "\x1A");
    std::vector<DialerEntry> list = loadDialerList(p.sys.files, p.sys.trap, "X.DIR");
    ASSERT_EQ(list.size(), 3u);

    list.push_back(DialerEntry{"NEW", "5550001", ""});  // add
    list[0] = DialerEntry{"MOTHER", "5551234", ""};     // edit
    // NEW was added at the end, so BOB is still at index 2.
    list.erase(list.begin() + 2);                       // remove BOB
    saveDialerList(p.sys.files, p.sys.trap, "X.DIR", list);
    // The save writes one line for each entry, all ended with CR LF, so the blank line and the
    // Ctrl-Z are gone while the odd line is back byte for byte.
    EXPECT_EQ(p.folder.read("X.DIR"), at("MOTHER", "5551234") + "\r\n" + odd + "\r\n" + at("NEW", "5550001") + "\r\n");

    std::vector<DialerEntry> again = loadDialerList(p.sys.files, p.sys.trap, "X.DIR");
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].name, "NEW");
}

TEST(DialerList, FailedSaveLeavesTheOldList) {
    TestProgram p;
    // A directory has the list's name, so there is no file the save could replace.
    std::filesystem::create_directory("X.DIR");
    EXPECT_THROW(saveDialerList(p.sys.files, p.sys.trap, "X.DIR", {DialerEntry{"MOM", "1", ""}}), BackToMainMenu);
    EXPECT_EQ(p.trap.codes, std::vector<int>{75});

    TestProgram q;
    q.folder.write("Y.DIR", at("MOM", "1") + "\r\n");
    // The folder is missing, so the save fails before it has anything to write to; the list of the
    // same name in the working folder stays as it was.
    EXPECT_THROW(saveDialerList(q.sys.files, q.sys.trap, "NODIR/Y.DIR", {}), BackToMainMenu);
    EXPECT_EQ(q.folder.read("Y.DIR"), at("MOM", "1") + "\r\n");
}

// Real files, except that the disk fills up after a number of lines.
struct DiskFillsUp : PosixFiles {
    // With 1, the first line is written and the second fails, which leaves a save half done.
    int linesLeft = 1;
    void writeLine(FileHandle h, const std::string& text) override {
        // The count keeps falling below zero, so once full the disk stays full.
        if (linesLeft-- <= 0) raise(err::DiskFull, "disk full");
        PosixFiles::writeLine(h, text);
    }
};

TEST(DialerList, ASaveThatFailsHalfWayLeavesTheOldListWhole) {
    TestProgram p;
    DiskFillsUp files;
    // The program's own services, with only the files exchanged for the failing ones.
    Services sys{p.screen, p.keyboard, p.clock, files, p.serial, p.trap};
    const std::string before = at("MOM", "5551234") + "\r\n" + at("BOB", "5559876") + "\r\n";
    p.folder.write("X.DIR", before);
    std::vector<DialerEntry> list = loadDialerList(sys.files, sys.trap, "X.DIR");
    list.push_back(DialerEntry{"NEW", "5550001", ""});
    EXPECT_THROW(saveDialerList(sys.files, sys.trap, "X.DIR", list), BackToMainMenu);  // NO on the error screen
    files.closeAll();  // as the main menu loop does after NO
    EXPECT_EQ(p.trap.codes, std::vector<int>{err::DiskFull});
    EXPECT_EQ(p.folder.read("X.DIR"), before);
    // The list itself is the one name left in the working folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1)
        << "no temporary file is left beside the list";
}

// Real files, except that the disk fails to read the second line, a number of times.
struct SecondLineFails : PosixFiles {
    int failures = 1;
    // Lines asked for since the count was last set to 0, whichever handle they were read from.
    int lineRead = 0;
    std::string readLine(FileHandle h) override {
        if (++lineRead == 2 && failures > 0) {
            --failures;
            lineRead = 0;
            raise(err::DiskMediaError, "bad sector");
        }
        return PosixFiles::readLine(h);
    }
};

using test::openDescriptors;

// YES reads the list again from its first line, so no entry comes twice; and no
// reading that failed keeps the file open, however often it fails.
TEST(DialerList, AReadingThatFailsHalfWayIsReadAgainWholeAndLeavesNoFileOpen) {
    TestProgram p;
    SecondLineFails files;
    Services sys{p.screen, p.keyboard, p.clock, files, p.serial, p.trap};
    p.folder.write("X.DIR", at("MOM", "5551234") + "\r\n" + at("BOB", "5559876") + "\r\n");
    const long before = openDescriptors();
    // One YES is enough: the first reading fails at BOB and uses up the single failure, and the
    // second gets both lines.
    p.trap.answer(true);
    const std::vector<DialerEntry> list = loadDialerList(sys.files, sys.trap, "X.DIR");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "MOM");
    EXPECT_EQ(list[1].name, "BOB");
    EXPECT_EQ(p.trap.codes, std::vector<int>{err::DiskMediaError});

    files.failures = 20;
    for (int i = 0; i < 20; ++i) {
        files.lineRead = 0;
        // readDialerList has no trap around it, so the failure itself comes out. Twenty rounds
        // make even one descriptor lost in each plain to see.
        EXPECT_THROW(readDialerList(files, "X.DIR"), PlatformError);
    }
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace zv
