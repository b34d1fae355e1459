// DOS text files on the real file system: line reading, CR LF writing, the
// program's error codes and the safe replacement of a file.
#include "platform/files/posix_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/error_trap.hpp"
#include "fakes/as_nobody.hpp"
#include "fakes/case_name.hpp"
#include "fakes/code_of.hpp"
#include "fakes/file_size_limit.hpp"
#include "fakes/test_program.hpp"

namespace zv {
namespace {

namespace fs = std::filesystem;
using test::FileSizeLimit;
using test::WorkFolder;

using test::codeOf;

// Asks atEnd before each line, because readLine raises InputPastEnd when there is none left.
std::vector<std::string> readAll(Files& files, const std::string& name) {
    FileHandle h = files.openInput(name);
    std::vector<std::string> lines;
    while (!files.atEnd(h)) lines.push_back(files.readLine(h));
    files.close(h);
    return lines;
}

// The bare names of all that stands in a folder, links and folders included, without going into
// them. A temporary file left behind shows up as one name too many.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// An error trap whose user clears the cause (frees the disk) and answers YES.
class MendingTrap : public ErrorTrap {
public:
    // Returning from handle means YES, and trapped runs the operation again; throwing
    // BackToMainMenu means NO. The function given here removes the cause in between.
    explicit MendingTrap(std::function<void()> mend) : mend_(std::move(mend)) {}
    void handle(const PlatformError& failure) override {
        codes.push_back(failure.code());
        // Ends a test whose operation keeps failing after the cause is gone; without it the
        // retries would go on for ever.
        if (codes.size() > 5) throw BackToMainMenu{};  // the cause did not go away
        mend_();
    }
    // One code for each failure, in order, so a test can also see how often the operation failed.
    std::vector<int> codes;

private:
    std::function<void()> mend_;
};

// A small tmpfs mounted inside the working folder, when this machine lets us.
class SmallTmpfs {
public:
    // Mounting takes rights an ordinary user lacks. A refusal is only noted, and the tests ask
    // mounted() and skip.
    SmallTmpfs(const fs::path& where, const char* options, unsigned long flags = 0) : path_(where) {
        fs::create_directory(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", flags, options) == 0;
    }
    ~SmallTmpfs() {
        // MNT_DETACH takes the mount out of the folder even if a file on it is still open. The
        // tests declare the disk after the WorkFolder, so it is gone before the folder is.
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    fs::path path_;
    bool mounted_ = false;
};

// ---------------------------------------------------------------- reading lines

struct LineCase {
    const char* what;
    // A std::string and not a plain literal, since some cases hold NUL bytes.
    std::string bytes;
    std::vector<std::string> lines;
};

// Lets gtest print a case by its description instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const LineCase& k) { return os << k.what; }

class DosLines : public ::testing::TestWithParam<LineCase> {};

// Each case is written as raw bytes and read through a fresh PosixFiles, so no state of one
// reading reaches the next.
TEST_P(DosLines, ReadLikeDos) {
    const LineCase& k = GetParam();
    WorkFolder folder;
    folder.write("IN.TXT", k.bytes);
    PosixFiles files;
    EXPECT_EQ(readAll(files, "IN.TXT"), k.lines) << k.what;
}

using namespace std::string_literals;

// A CR ends a line and takes one LF after it along. "A\r\n\nB" thus gives "A" and then "\nB", as
// the second LF is an ordinary character. The s after each literal keeps the bytes behind a NUL,
// where a plain C string would stop.
INSTANTIATE_TEST_SUITE_P(
    Files, DosLines,
    ::testing::Values(LineCase{"CR ends a line", "A\rB\r"s, {"A", "B"}},
                      LineCase{"LF after CR is skipped", "A\r\nB\r\n"s, {"A", "B"}},
                      LineCase{"lone LF belongs to the line", "A\nB\r\nC"s, {"A\nB", "C"}},
                      LineCase{"LF at the end of a line", "A\n\r\nB"s, {"A\n", "B"}},
                      LineCase{"only the first LF after CR is skipped", "A\r\n\nB"s, {"A", "\nB"}},
                      LineCase{"CR CR LF is an empty line", "A\r\r\nB"s, {"A", "", "B"}},
                      LineCase{"empty lines", "\r\n\r\n"s, {"", ""}},
                      LineCase{"NUL bytes dropped", "A\0B\0\r\n\0C"s, {"AB", "C"}},
                      LineCase{"NULs after the last line end make no line", "A\r\n\0\0"s, {"A"}},
                      LineCase{"NULs before a Ctrl-Z make no line", "A\r\n\0\x1A"s, {"A"}},
                      LineCase{"a file of NULs has no lines", "\0\0\0"s, {}},
                      LineCase{"a line of NULs is an empty line", "A\r\n\0\r\nB"s, {"A", "", "B"}},
                      LineCase{"Ctrl-Z ends the file mid-line",
                               "A\r\nB\x1A"
                               "C\r\nD\r\n"s,
                               {"A", "B"}},
                      LineCase{"Ctrl-Z after a line end", "A\r\n\x1A"s, {"A"}},
                      LineCase{"Ctrl-Z first",
                               "\x1A"
                               "A\r\n"s,
                               {}},
                      LineCase{"last line without line end", "A\r\nB"s, {"A", "B"}}, LineCase{"empty file", ""s, {}},
                      LineCase{"high bytes kept as they are", "\xC9\xCD\xBB \xAF\r\n"s, {"\xC9\xCD\xBB \xAF"}},
                      LineCase{"escape bytes kept", "\x1B[2J\r\n"s, {"\x1B[2J"}}),
    test::caseName<LineCase>);

TEST(Files, LineLongerThanTheReadBuffer) {
    WorkFolder folder;
    // Longer than three read buffers of 64 KiB, so the line has to be put together from several
    // fills.
    const std::string longLine(200000, 'x');
    folder.write("IN.TXT", longLine + "\r\nB\r\n");
    PosixFiles files;
    EXPECT_EQ(readAll(files, "IN.TXT"), (std::vector<std::string>{longLine, "B"}));
}

TEST(Files, LineEndSplitAcrossTheReadBuffer) {
    // The read buffer holds 64 KiB: put the CR in its last byte and the LF in the
    // next buffer, then a NUL and a Ctrl-Z on the next boundary.
    const std::size_t buffer = 1 << 16;
    WorkFolder folder;
    // 65535 letters, so the CR is byte 65536, the last of the first buffer.
    const std::string first(buffer - 1, 'a');
    // The LF, 65534 letters and the NUL fill the second buffer exactly, which leaves the Ctrl-Z as
    // the first byte of the third.
    const std::string second(buffer - 2, 'b');
    folder.write("IN.TXT", first + "\r\n" + second + "\0"s + "\x1A" + "lost\r\n");
    PosixFiles files;
    // The LF must still be skipped though its CR is in the buffer before, and the Ctrl-Z must
    // still hide "lost".
    EXPECT_EQ(readAll(files, "IN.TXT"), (std::vector<std::string>{first, second}));
}

// The Ctrl-Z right after the line end is already the end of the file: atEnd tells so before a
// reading fails, and a failed reading leaves it at the end.
TEST(Files, ReadingPastTheEndFails) {
    WorkFolder folder;
    folder.write("IN.TXT", "A\r\n\x1A");
    PosixFiles files;
    FileHandle h = files.openInput("IN.TXT");
    EXPECT_FALSE(files.atEnd(h));
    EXPECT_EQ(files.readLine(h), "A");
    EXPECT_TRUE(files.atEnd(h));
    EXPECT_EQ(codeOf([&] { files.readLine(h); }), err::InputPastEnd);
    EXPECT_TRUE(files.atEnd(h));
}

// ---------------------------------------------------------------- writing lines

TEST(Files, WriteLineEndsEachLineWithCrLf) {
    WorkFolder folder;
    // Longer than some of what follows, so a file that was not emptied at opening would show its
    // old tail.
    folder.write("OUT.TXT", "old contents that must go\r\n");
    PosixFiles files;
    FileHandle h = files.openOutput("OUT.TXT");
    files.writeLine(h, "A");
    // An empty text is still a line and gets its own CR LF.
    files.writeLine(h, "");
    files.writeLine(h, "\xC9\xCD \x1B");
    files.close(h);
    EXPECT_EQ(folder.read("OUT.TXT"), "A\r\n\r\n\xC9\xCD \x1B\r\n");
}

// The first opening has to make the file, the second must find its end; the same call serves both.
TEST(Files, AppendCreatesAMissingFileAndAddsToAnExistingOne) {
    WorkFolder folder;
    PosixFiles files;
    FileHandle h = files.openAppend("CALLS.LOG");
    files.writeLine(h, "one");
    files.close(h);
    EXPECT_EQ(folder.read("CALLS.LOG"), "one\r\n");

    h = files.openAppend("CALLS.LOG");
    files.writeLine(h, "two");
    files.close(h);
    EXPECT_EQ(folder.read("CALLS.LOG"), "one\r\ntwo\r\n");
}

TEST(Files, ManyLinesAreAllWrittenInOrder) {
    WorkFolder folder;
    PosixFiles files;
    FileHandle h = files.openOutput("BIG.TXT");
    // Kept alongside the file; the lines come to 228,890 bytes, so a piece lost, doubled or out of
    // order where buffered text goes to disk shows in the comparison.
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        std::string line = "line " + std::to_string(i);
        files.writeLine(h, line);
        expected += line + "\r\n";
    }
    files.close(h);
    EXPECT_EQ(folder.read("BIG.TXT"), expected);
}

// closeAll must write out what an output file still holds before it lets go of it. Afterwards the
// old handles are unknown and are refused with BadFileNumber.
TEST(Files, CloseAllWritesWhatWasBufferedAndForgetsEveryHandle) {
    WorkFolder folder;
    folder.write("IN.TXT", "x\r\n");
    PosixFiles files;
    FileHandle out = files.openOutput("OUT.TXT");
    FileHandle in = files.openInput("IN.TXT");
    files.writeLine(out, "kept");
    files.closeAll();
    EXPECT_EQ(folder.read("OUT.TXT"), "kept\r\n");
    EXPECT_EQ(codeOf([&] { files.close(in); }), err::BadFileNumber);
    EXPECT_EQ(codeOf([&] { files.writeLine(out, "late"); }), err::BadFileNumber);
}

TEST(Files, RemoveAndRename) {
    WorkFolder folder;
    folder.write("A.TXT", "a");
    folder.write("B.TXT", "b");
    PosixFiles files;
    files.rename("A.TXT", "C.TXT");
    files.remove("B.TXT");
    // The whole folder is compared, so neither the old name nor the removed file may remain.
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"C.TXT"}));
    EXPECT_EQ(folder.read("C.TXT"), "a");
}

// A stamp reads nothing and tells whether a file may hold other text than when it
// was stamped: how a list that other programs edit is read again only when it changed.
TEST(Files, AStampChangesWithTheFileAndWithNothingElse) {
    WorkFolder folder;
    PosixFiles files;
    EXPECT_EQ(files.stamp("LIST.DIR"), std::nullopt) << "no file, no failure";
    // A missing file is an ordinary answer, but a missing folder is a failure.
    EXPECT_EQ(codeOf([&] { files.stamp("NODIR/LIST.DIR"); }), err::PathNotFound);
    folder.write("LIST.DIR", "MOM 5551234");
    const auto first = files.stamp("LIST.DIR");
    ASSERT_TRUE(first);
    EXPECT_EQ(files.stamp("LIST.DIR"), first) << "looked at again, unchanged";
    EXPECT_EQ(readAll(files, "LIST.DIR").size(), 1u);
    EXPECT_EQ(files.stamp("LIST.DIR"), first) << "reading changes nothing";
    ::symlink("LIST.DIR", "LINK.DIR");
    EXPECT_EQ(files.stamp("LINK.DIR"), first) << "a link is the file it names";

    // Another program writes it in place, the same number of bytes, a moment later.
    const fs::file_time_type written = fs::last_write_time("LIST.DIR");
    // Both texts have 11 bytes, so the size cannot give the change away.
    folder.write("LIST.DIR", "DAD 5551234");
    // Two writes close together can get the same time on a file system with coarse times; two
    // seconds put the difference beyond doubt.
    fs::last_write_time("LIST.DIR", written + std::chrono::seconds(2));
    const auto edited = files.stamp("LIST.DIR");
    EXPECT_NE(edited, first);

    // A save puts another file in its place, even one of the same text and time.
    folder.write("NEW.DIR", "DAD 5551234");
    // Now size, text and time all agree, so only the identity of the file is left to tell the two
    // apart.
    fs::last_write_time("NEW.DIR", fs::last_write_time("LIST.DIR"));
    files.rename("NEW.DIR", "LIST.DIR");
    EXPECT_NE(files.stamp("LIST.DIR"), edited);
}

// ---------------------------------------------------------------- what a user keeps

// One way a file the user keeps could be lost, overwritten or split: the folder as
// set up, what the program does, the code it must fail with (0: none) and what
// each named file must then hold.
struct KeptCase {
    const char* what;
    std::function<void(WorkFolder&)> setUp;
    std::function<void(PosixFiles&)> act;
    // Compared with what codeOf returns, which is 0 when nothing was raised.
    int code;
    // Pairs of file name and exact contents; empty where the case is only about the refusal.
    std::vector<std::pair<std::string, std::string>> after;
};

std::ostream& operator<<(std::ostream& os, const KeptCase& k) { return os << k.what; }

// The text reaches the log only at the close, so an append that cannot be written may fail there
// and not in writeLine.
void appendLine(PosixFiles& files, const std::string& name, const std::string& text) {
    FileHandle h = files.openAppend(name);
    files.writeLine(h, text);
    files.close(h);
}

// Until commitReplacement the text is in a file of its own; a failure before that leaves the named
// file as it was.
void replaceWith(PosixFiles& files, const std::string& name, const std::string& text) {
    FileHandle h = files.openReplacement(name);
    files.writeLine(h, text);
    files.commitReplacement(h);
}

std::function<void(WorkFolder&)> logHolding(const std::string& bytes) {
    // The bytes are captured by value, since the function returned lives on after the parameter is
    // gone.
    return [bytes](WorkFolder& f) { f.write("CALLS.LOG", bytes); };
}

// Opening a FIFO normally waits for someone at its other end, so a case that does not refuse it at
// once would hang rather than fail.
void fifoAt(const char* name) { ASSERT_EQ(::mkfifo(name, 0600), 0); }

class KeptFiles : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptFiles, NothingIsLostOrSplit) {
    const KeptCase& k = GetParam();
    WorkFolder folder;
    k.setUp(folder);
    PosixFiles files;
    EXPECT_EQ(codeOf([&] { k.act(files); }), k.code) << k.what;
    // Whatever is still open is written or given up here, before the contents are compared, so
    // late damage counts too.
    files.closeAll();
    for (const auto& [name, bytes] : k.after) EXPECT_EQ(folder.read(name), bytes) << k.what << ": " << name;
}

auto appendB = [](PosixFiles& f) { appendLine(f, "CALLS.LOG", "B"); };

// New lines go in before the first Ctrl-Z, where readers stop, and all from there on moves behind
// them. "A\x1A" shows both rules together: A has no line end, so one is added, then B's line, then
// the Ctrl-Z. After a lone LF or CR no line end is added, as that line is already ended.
INSTANTIATE_TEST_SUITE_P(
    Files, KeptFiles,
    ::testing::Values(
        KeptCase{"append goes before a trailing Ctrl-Z",
                 logHolding("A\r\n\x1A"),
                 appendB,
                 0,
                 {{"CALLS.LOG", "A\r\nB\r\n\x1A"}}},
        KeptCase{"append before several Ctrl-Z",
                 logHolding("A\r\n\x1A\x1A\x1A"),
                 appendB,
                 0,
                 {{"CALLS.LOG", "A\r\nB\r\n\x1A\x1A\x1A"}}},
        KeptCase{"append before a Ctrl-Z and NUL padding",
                 logHolding("A\r\n\x1A\0"s),
                 appendB,
                 0,
                 {{"CALLS.LOG", "A\r\nB\r\n\x1A\0"s}}},
        KeptCase{"append before a Ctrl-Z in the middle keeps all after it",
                 logHolding("A\r\n\x1A"
                            "C\r\n\x1A"
                            "D"),
                 appendB,
                 0,
                 {{"CALLS.LOG",
                   "A\r\nB\r\n\x1A"
                   "C\r\n\x1A"
                   "D"}}},
        KeptCase{"append starts a new line after a last line without line end",
                 logHolding("A"),
                 appendB,
                 0,
                 {{"CALLS.LOG", "A\r\nB\r\n"}}},
        KeptCase{"append after a Ctrl-Z ending an unfinished line",
                 logHolding("A\x1A"),
                 appendB,
                 0,
                 {{"CALLS.LOG", "A\r\nB\r\n\x1A"}}},
        KeptCase{"append after a lone LF, which ends a call log line",
                 logHolding("A\n"),
                 appendB,
                 0,
                 {{"CALLS.LOG", "A\nB\r\n"}}},
        KeptCase{"append after a lone CR", logHolding("A\r"), appendB, 0, {{"CALLS.LOG", "A\rB\r\n"}}},
        KeptCase{"append after NULs behind the last line end needs no line end",
                 logHolding("A\r\n\0\0"s),
                 appendB,
                 0,
                 {{"CALLS.LOG", "A\r\n\0\0B\r\n"s}}},
        KeptCase{"append to a log of Ctrl-Z only", logHolding("\x1A"), appendB, 0, {{"CALLS.LOG", "B\r\n\x1A"}}},
        KeptCase{"output never writes through a link",
                 [](WorkFolder& f) {
                     f.write("precious.txt", "mine");
                     fs::create_symlink("precious.txt", "TEMP.LOG");
                 },
                 [](PosixFiles& f) {
                     // The opening itself must be refused: were the link followed, opening for
                     // output would already have emptied precious.txt.
                     FileHandle h = f.openOutput("TEMP.LOG");
                     f.writeLine(h, "log line");
                     f.close(h);
                 },
                 err::PathFileAccessError,
                 {{"precious.txt", "mine"}}},
        KeptCase{"a configuration reaching /dev/zero is no file to read",
                 [](WorkFolder&) { fs::create_symlink("/dev/zero", "VIVARIZ.CFG"); },
                 [](PosixFiles& f) { f.openInput("VIVARIZ.CFG"); },
                 err::PathFileAccessError,
                 {}},
        KeptCase{"a log that is a FIFO is refused at once",
                 [](WorkFolder&) { fifoAt("CALLS.LOG"); },
                 [](PosixFiles& f) { f.openInput("CALLS.LOG"); },
                 err::PathFileAccessError,
                 {}},
        KeptCase{"appending to a FIFO is refused at once",
                 [](WorkFolder&) { fifoAt("CALLS.LOG"); },
                 appendB,
                 err::PathFileAccessError,
                 {}},
        KeptCase{"a save through a link to a FIFO leaves the FIFO",
                 [](WorkFolder&) {
                     // The link is made to the FIFO, so the save has to look at what the link
                     // leads to and not at the link.
                     fifoAt("pipe");
                     fs::create_symlink("pipe", "VIVARIZ.CFG");
                 },
                 [](PosixFiles& f) { replaceWith(f, "VIVARIZ.CFG", "1"); },
                 err::PathFileAccessError,
                 {}}),
    test::caseName<KeptCase>);

TEST(Files, SaveThroughALinkToADeviceLeavesTheDevice) {
    WorkFolder folder;
    fs::create_symlink("/dev/null", "VIVARIZ.CFG");
    PosixFiles files;
    // As root the rename would replace /dev/null itself; the device is refused before.
    EXPECT_EQ(codeOf([&] { files.openReplacement("VIVARIZ.CFG"); }), err::PathFileAccessError);
    // The device must still be there, and not an ordinary file put in its place.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // The same without a link between: the name itself is a FIFO.
    fifoAt("pipe");
    EXPECT_EQ(codeOf([&] { replaceWith(files, "pipe", "1"); }), err::PathFileAccessError);
    EXPECT_TRUE(fs::is_fifo("pipe"));
}

TEST(Files, AFailedAppendCutsTheLogBackAndARetryAppendsTheLineOnce) {
    WorkFolder folder;
    folder.write("CALLS.LOG", "A");  // the last line has no line end yet
    PosixFiles files;
    FileHandle h = files.openAppend("CALLS.LOG");
    // Only gathered in memory; the disk is not touched before the close.
    files.writeLine(h, "a call that does not fit");
    {
        // The log has 1 byte, so the missing CR LF and three letters of the line still fit before
        // the write fails. These five bytes have to be taken off again.
        FileSizeLimit disk(6);
        EXPECT_EQ(codeOf([&] { files.close(h); }), err::DiskFull);
        EXPECT_EQ(folder.read("CALLS.LOG"), "A") << "a partial line was left for the next append to join";
    }
    files.close(h);  // YES on the error screen, with room again
    EXPECT_EQ(folder.read("CALLS.LOG"), "A\r\na call that does not fit\r\n");
}

// Every reader stops at the first Ctrl-Z: lines appended to a log that holds one,
// wherever it stands, are all read back after the lines that were there.
TEST(Files, AppendedLinesAreReadWhereverACtrlZStands) {
    // In "A\x1A" "B\r\n" a reader sees only A. The appended lines must come right after it, while
    // B stays hidden behind the Ctrl-Z.
    const std::string logs[] = {"A\r\n\x1A",
                                "A\r\n\x1A\0"s,
                                "A\x1A"
                                "B\r\n",
                                "\x1A"
                                "A\r\n",
                                "A\r\n\x1A\x1A\x1A",
                                "A\r\n"};
    for (const std::string& log : logs) {
        SCOPED_TRACE(testing::PrintToString(log));
        WorkFolder folder;
        folder.write("CALLS.LOG", log);
        PosixFiles files;
        // Starts as what a reader gets before any append, so the test does not have to work out
        // for itself where each log ends.
        std::vector<std::string> want;
        FileHandle in = files.openInput("CALLS.LOG", LineEnds::CrOrLf);
        while (!files.atEnd(in)) want.push_back(files.readLine(in));
        files.close(in);
        // Two appends one after the other: the second must find the end again in a log the first
        // has already changed.
        for (const char* line : {"CALL ONE", "CALL TWO"}) {
            appendLine(files, "CALLS.LOG", line);
            want.push_back(line);
        }
        in = files.openInput("CALLS.LOG", LineEnds::CrOrLf);
        std::vector<std::string> got;
        while (!files.atEnd(in)) got.push_back(files.readLine(in));
        files.close(in);
        EXPECT_EQ(got, want);
    }
}

// Two copies of the program appending to one log at once take turns: each looks at
// the file anew once it has it, so that neither writes over the other's line.
TEST(Files, TwoAppendsAtOnceTakeTurns) {
    WorkFolder folder;
    folder.write("CALLS.LOG", "A\r\n\x1A");
    // A pipe over which the child says that it holds the lock; without it the parent might append
    // first and nothing would be tested.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        // The other copy's append, half done: it holds the log and has found where
        // its line goes; it writes it a moment later.
        const int fd = ::open("CALLS.LOG", O_RDWR | O_CLOEXEC);
        // The child leaves through _exit, so it runs none of the parent's clean-up and reports no
        // test results of its own.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        ::usleep(100000);
        (void)!::pwrite(fd, "C\r\n\x1A", 4, 3);
        ::_exit(0);
    }
    char c = 0;
    // Waits here until the other copy holds the log.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    PosixFiles files;
    // This has to wait for the lock and only then look for the end. The child writes C at offset
    // 3, over the Ctrl-Z, which moves to offset 6. An end found before the wait would put B on top
    // of C.
    appendLine(files, "CALLS.LOG", "B");
    int status = 0;
    ::waitpid(other, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(folder.read("CALLS.LOG"), "A\r\nC\r\nB\r\n\x1A");
}

// An append that comes while a purge holds the log waits for it, and its line goes
// into the log that has the name by then, the purged one.
TEST(Files, AnAppendHeldOffByAPurgeGoesIntoTheLogThatReplacedIt) {
    WorkFolder folder;
    folder.write("CALLS.LOG", "A\r\nB\r\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t purge = ::fork();
    if (purge == 0) {
        PosixFiles files;
        FileHandle log = files.openInput("CALLS.LOG", LineEnds::CrOrLf);
        // The lock is taken on the log opened for reading and held until the close below, so it
        // covers the whole time in which the new log is written and renamed.
        if (!files.lockForChange(log, 0)) ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        ::usleep(100000);
        const int temp = ::open("TEMP.LOG", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // The purge keeps B and drops A.
        if (temp < 0 || ::write(temp, "B\r\n", 3) != 3 || ::close(temp) != 0) ::_exit(1);
        // From here on the name belongs to another file, while the parent still waits for the lock
        // of the old one.
        if (::rename("TEMP.LOG", "CALLS.LOG") != 0) ::_exit(1);
        // Closing lets go of the lock, after the rename, so whoever waited finds the new log in
        // place.
        files.close(log);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // Counts this process's open descriptors. The one used for the counting is in both counts and
    // cancels out.
    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = openDescriptors();
    PosixFiles files;
    // Once it gets the lock, the append has to see that the name now leads to another file and
    // open that one; a line written to the old file would vanish with it.
    appendLine(files, "CALLS.LOG", "C");
    EXPECT_EQ(openDescriptors(), before) << "the replaced log's descriptor is let go";
    int status = 0;
    ::waitpid(purge, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(folder.read("CALLS.LOG"), "B\r\nC\r\n");
}

// A failed append, wherever its lines were to go, leaves the log byte for byte as it
// was; the operation run again puts them in once.
TEST(Files, AFailedAppendBeforeACtrlZLeavesTheLogAsItWas) {
    WorkFolder folder;
    // The text behind the Ctrl-Z has to move to make room for the line, so a failure half-way
    // could damage bytes that were there before.
    const std::string log =
        "A\r\n\x1A"
        "after\r\n";
    folder.write("CALLS.LOG", log);
    PosixFiles files;
    FileHandle h = files.openAppend("CALLS.LOG");
    files.writeLine(h, "a call that does not fit");
    // The log has 11 bytes and the new line needs 26. With room for 11 the file cannot grow at
    // all; with room for 16 it grows by five bytes and then fails.
    for (rlim_t room : {rlim_t(log.size()), rlim_t(log.size() + 5)}) {
        FileSizeLimit disk(room);
        EXPECT_EQ(codeOf([&] { files.close(h); }), err::DiskFull);
        EXPECT_EQ(folder.read("CALLS.LOG"), log) << "room for " << room;
    }
    // The handle outlives both failed closes and still has the line, which goes in once.
    files.close(h);
    EXPECT_EQ(folder.read("CALLS.LOG"),
              "A\r\na call that does not fit\r\n\x1A"
              "after\r\n");
}

// A log this user may write but not read (mode 200) is appended to at its very end:
// where the text ends cannot be known, but the line is not lost.
TEST(Files, ALogThatMayOnlyBeWrittenIsAppendedToAtItsEnd) {
    WorkFolder folder;
    // The other user must be able to reach the log through the folder.
    fs::permissions(folder.path(), fs::perms::all);
    const std::string name = (folder.path() / "CALLS.LOG").string();
    folder.write("CALLS.LOG", "A\r\n");
    // Root gives the log to user 65534, and that must succeed. Anyone else cannot, and the log
    // then stays their own.
    ASSERT_EQ(::chown(name.c_str(), 65534, 65534) == 0 || ::geteuid() != 0, true);
    ::chmod(name.c_str(), 0200);
    int status = test::runAsNobody([&]() -> std::string {
        PosixFiles files;
        const int code = codeOf([&] { appendLine(files, name, "B"); });
        return code == 0 ? "" : "append: code " + std::to_string(code);
    });
    if (status == test::CannotDropPrivileges) GTEST_SKIP() << "cannot run as nobody here";
    // Some users may read a file whatever its mode says, and then the case under test does not
    // arise.
    if (::geteuid() != 0 && ::access(name.c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads every file";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(folder.read("CALLS.LOG"), "A\r\nB\r\n");
}

TEST(Files, ASaveKeepsTheFilesOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    WorkFolder folder;
    folder.write("VIVARIZ.CFG", "old\r\n");
    // A save puts a new file at the name, and one made by root would belong to root; the old owner
    // and group have to be carried over.
    ASSERT_EQ(::chown("VIVARIZ.CFG", 65534, 65534), 0);
    PosixFiles files;
    replaceWith(files, "VIVARIZ.CFG", "new");
    struct stat st {};
    ASSERT_EQ(::stat("VIVARIZ.CFG", &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(folder.read("VIVARIZ.CFG"), "new\r\n");
}

TEST(Files, ASaveOverAWriteProtectedFileIsRefused) {
    WorkFolder folder;
    folder.write("VIVARIZ.CFG", "old\r\n");
    // Renaming a file over another asks only for rights in the folder, not on the file. With the
    // folder open to all, it is the save itself that must refuse.
    fs::permissions(folder.path(), fs::perms::all);  // nobody may enter the folder
    const std::string name = (folder.path() / "VIVARIZ.CFG").string();
    ASSERT_EQ(::chown(name.c_str(), 65534, 65534) == 0 || ::geteuid() != 0, true);
    int status = test::runAsNobody([&]() -> std::string {
        // First a file that may be read but not written, then one that may be neither.
        for (int mode : {0444, 0000}) {
            ::chmod(name.c_str(), static_cast<mode_t>(mode));
            PosixFiles files;
            int code = codeOf([&] { replaceWith(files, name, "new"); });
            // Mode and code go into the text because it is all that comes back from the other
            // user's run.
            if (code != err::PermissionDenied) return "mode " + std::to_string(mode) + ": code " + std::to_string(code);
        }
        return "";
    });
    if (status == test::CannotDropPrivileges) GTEST_SKIP() << "cannot run as nobody here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(folder.read("VIVARIZ.CFG"), "old\r\n");
}

// ---------------------------------------------------------------- error codes

struct ErrorCase {
    const char* what;
    // Takes the Files interface, so an operation cannot lean on anything that belongs to
    // PosixFiles alone.
    std::function<void(Files&)> op;
    int code;
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& k) { return os << k.what; }

class ErrorCodes : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorCodes, FailureCarriesTheProgramsCode) {
    const ErrorCase& k = GetParam();
    WorkFolder folder;
    // AFILE.TXT and ADIR are what the cases run into: a file used as a folder, and a folder used
    // as a file.
    folder.write("AFILE.TXT", "x\r\n");
    fs::create_directory(folder.path() / "ADIR");
    PosixFiles files;
    EXPECT_EQ(codeOf([&] { k.op(files); }), k.code) << k.what;
}

// The system gives the same errno, ENOENT, for a missing file and for a missing folder on the way
// to it. The program's codes differ, so the folder has to be looked at: "MISSING.TXT" is
// FileNotFound, "NODIR/X.TXT" is PathNotFound.
INSTANTIATE_TEST_SUITE_P(
    Files, ErrorCodes,
    ::testing::Values(
        ErrorCase{"missing file", [](Files& f) { f.openInput("MISSING.TXT"); }, err::FileNotFound},
        ErrorCase{"missing file, absolute name", [](Files& f) { f.openInput((fs::current_path() / "NONE").string()); },
                  err::FileNotFound},
        ErrorCase{"missing directory, input", [](Files& f) { f.openInput("NODIR/X.TXT"); }, err::PathNotFound},
        ErrorCase{"missing directory, output", [](Files& f) { f.openOutput("NODIR/X.TXT"); }, err::PathNotFound},
        ErrorCase{"missing directory, append", [](Files& f) { f.openAppend("NODIR/X.TXT"); }, err::PathNotFound},
        ErrorCase{"missing directory, absolute", [](Files& f) { f.openInput("/nonexistent/X.TXT"); },
                  err::PathNotFound},
        ErrorCase{"a file used as a directory", [](Files& f) { f.openInput("AFILE.TXT/X"); }, err::PathNotFound},
        ErrorCase{"directory as input", [](Files& f) { f.openInput("ADIR"); }, err::PathFileAccessError},
        ErrorCase{"directory as output", [](Files& f) { f.openOutput("ADIR"); }, err::PathFileAccessError},
        ErrorCase{"directory to append", [](Files& f) { f.openAppend("ADIR"); }, err::PathFileAccessError},
        ErrorCase{"empty name, input", [](Files& f) { f.openInput(""); }, err::BadFileName},
        ErrorCase{"empty name, output", [](Files& f) { f.openOutput(""); }, err::BadFileName},
        ErrorCase{"name too long", [](Files& f) { f.openOutput(std::string(300, 'N')); }, err::BadFileName},
        ErrorCase{"remove a missing file", [](Files& f) { f.remove("MISSING.TXT"); }, err::FileNotFound},
        ErrorCase{"remove in a missing directory", [](Files& f) { f.remove("NODIR/X"); }, err::PathNotFound},
        ErrorCase{"rename a missing file", [](Files& f) { f.rename("MISSING.TXT", "B.TXT"); }, err::FileNotFound},
        ErrorCase{"rename into a missing directory", [](Files& f) { f.rename("AFILE.TXT", "NODIR/B.TXT"); },
                  err::PathNotFound},
        ErrorCase{"replace in a missing directory", [](Files& f) { f.openReplacement("NODIR/X.CFG"); },
                  err::PathNotFound},
        ErrorCase{"replace a directory", [](Files& f) { f.openReplacement("ADIR"); }, err::PathFileAccessError},
        ErrorCase{"unknown handle", [](Files& f) { f.readLine(99); }, err::BadFileNumber},
        ErrorCase{"write to an input file", [](Files& f) { f.writeLine(f.openInput("AFILE.TXT"), "x"); },
                  err::BadFileMode},
        ErrorCase{"read an output file", [](Files& f) { f.readLine(f.openOutput("NEW.TXT")); }, err::BadFileMode},
        ErrorCase{"close twice",
                  [](Files& f) {
                      FileHandle h = f.openInput("AFILE.TXT");
                      f.close(h);
                      // The first close forgets the handle, so the second is the one that raises.
                      f.close(h);
                  },
                  err::BadFileNumber}),
    test::caseName<ErrorCase>);

// The translation is called directly with each errno, so no broken disk is needed. Several values
// share a code: no rights and a read-only file system are both PermissionDenied, and a full disk
// and a used-up quota are both DiskFull.
TEST(Files, ErrnoValuesThisMachineCannotEasilyProduce) {
    struct Case {
        int e;
        int code;
    };
    for (const Case& k :
         {Case{EIO, err::DiskMediaError}, Case{ENOMEM, err::OutOfMemory}, Case{EACCES, err::PermissionDenied},
          Case{EROFS, err::PermissionDenied}, Case{ENOSPC, err::DiskFull}, Case{EDQUOT, err::DiskFull},
          Case{EMFILE, err::TooManyFiles}, Case{ENFILE, err::TooManyFiles}, Case{ENAMETOOLONG, err::BadFileName}})
        EXPECT_EQ(errorCodeFor(k.e, "X.TXT"), k.code) << std::strerror(k.e);
}

TEST(Files, FullDiskThroughDevFullIsRefusedAsNoFile) {
    // /dev/full once stood in for a full disk; a device is no file to write now.
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";
    PosixFiles files;
    // The refusal comes at the opening, as for any device, and not as DiskFull at the first write.
    EXPECT_EQ(codeOf([&] { files.openOutput("/dev/full"); }), err::PathFileAccessError);
}

TEST(Files, FullDiskOnASmallTmpfs) {
    WorkFolder folder;
    SmallTmpfs disk(folder.path() / "small", "size=16k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    PosixFiles files;
    FileHandle h = files.openOutput("small/BIG.LOG");
    // The lines come to 720,000 bytes on a disk of 16k. Writing and closing are in one function
    // because buffering decides which of them meets the full disk.
    int code = codeOf([&] {
        for (int i = 0; i < 10000; ++i) files.writeLine(h, std::string(70, 'c'));
        files.close(h);
    });
    EXPECT_EQ(code, err::DiskFull);
    // Lets go of the file while the disk is still mounted; the disk is still full and this must
    // not raise.
    files.closeAll();
}

TEST(Files, ReadOnlyFileSystemIsPermissionDenied) {
    WorkFolder folder;
    // The file system itself is read-only, so even root is refused.
    SmallTmpfs disk(folder.path() / "ro", "size=16k", MS_RDONLY);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    PosixFiles files;
    // A plain output and a save must report the same code, though the save first tries to make a
    // file beside the named one.
    EXPECT_EQ(codeOf([&] { files.openOutput("ro/X.CFG"); }), err::PermissionDenied);
    EXPECT_EQ(codeOf([&] { files.openReplacement("ro/X.CFG"); }), err::PermissionDenied);
}

TEST(Files, UnreadableFileIsPermissionDenied) {
    // Mode 0 stops only a user whom permission bits bind.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    WorkFolder folder;
    folder.write("SECRET.CFG", "x\r\n");
    fs::permissions(folder.path() / "SECRET.CFG", fs::perms::none);
    PosixFiles files;
    EXPECT_EQ(codeOf([&] { files.openInput("SECRET.CFG"); }), err::PermissionDenied);
}

TEST(Files, TooManyOpenFiles) {
#ifdef __SANITIZE_ADDRESS__
    // The undefined-behaviour checker needs a free descriptor to check the raised
    // failure, and there is none left at this point: it would report a false fault.
    GTEST_SKIP() << "not under the sanitizers";
#endif
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    // Only the soft limit is lowered; a process may raise that again up to the hard limit, so the
    // old value can be put back without special rights.
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    WorkFolder folder;
    folder.write("A.TXT", "a");
    int code = 0;
    {
        // In a block of its own, so that files gives its descriptors back before the rest of the
        // test goes on.
        PosixFiles files;
        code = codeOf([&] {
            // The handles are left open on purpose: 100 openings cannot fit under a limit of 64.
            for (int i = 0; i < 100; ++i) files.openInput("A.TXT");
        });
    }
    // Put back before the check, so a failure here does not leave the later tests short of
    // descriptors.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(code, err::TooManyFiles);
}

// A write that fails on a full disk, retried after the user made room, must put
// every line in the file exactly once.
struct RetryCase {
    const char* what;
    // Each line takes 68 to 71 bytes. 4000 of them pass the limit of 100000 while lines are still
    // being written; 10 make 680 bytes, which stay in the buffer until the close.
    int lines;
    rlim_t limit;  // the disk fills up at this many bytes
};

std::ostream& operator<<(std::ostream& os, const RetryCase& k) { return os << k.what; }

class RetriedWrite : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RetriedWrite, WritesEachLineOnce) {
    const RetryCase& k = GetParam();
    WorkFolder folder;
    PosixFiles files;
    std::string expected;
    {
        FileSizeLimit disk(k.limit);
        // Lifting the limit is the user making room; trapped then runs the failed operation again.
        MendingTrap trap([&] { disk.lift(); });
        FileHandle h = trapped(trap, [&] { return files.openOutput("CALLS.LOG"); });
        for (int i = 0; i < k.lines; ++i) {
            std::string line = "call " + std::to_string(i) + std::string(60, '.');
            // The whole writeLine is run again after a failure, so it must not have kept the line
            // the first time, or the line would come twice.
            trapped(trap, [&] { files.writeLine(h, line); });
            expected += line + "\r\n";
        }
        trapped(trap, [&] { files.close(h); });
        // Exactly one failure: with room made, the first retry has to succeed.
        EXPECT_EQ(trap.codes, std::vector<int>{err::DiskFull}) << k.what;
    }
    EXPECT_EQ(folder.read("CALLS.LOG"), expected) << k.what;
}

INSTANTIATE_TEST_SUITE_P(Files, RetriedWrite,
                         ::testing::Values(RetryCase{"fails in a write, mid-buffer", 4000, 100000},
                                           RetryCase{"fails on close", 10, 300},
                                           RetryCase{"fails at the first byte", 10, 0}),
                         test::caseName<RetryCase>);

// ---------------------------------------------------------------- safe replacement

class Replacement : public ::testing::Test {
protected:
    WorkFolder folder;
    // Declared after folder and so destroyed before it, while the folder is still there to remove
    // a temporary file from.
    PosixFiles files;

    void SetUp() override { folder.write("VIVARIZ.CFG", "old\r\n"); }

    // 14 bytes in all, which is more than the limit of 4 used by the tests of a failing commit.
    void writeNew(FileHandle h) {
        files.writeLine(h, "new 1");
        files.writeLine(h, "new 2");
    }
};

TEST_F(Replacement, CommitPutsTheNewFileInTheOldOnesPlace) {
    // Opening makes a temporary file beside the old one, and writing goes there.
    FileHandle h = files.openReplacement("VIVARIZ.CFG");
    writeNew(h);
    EXPECT_EQ(folder.read("VIVARIZ.CFG"), "old\r\n") << "the old file changed before the commit";
    files.commitReplacement(h);
    EXPECT_EQ(folder.read("VIVARIZ.CFG"), "new 1\r\nnew 2\r\n");
    // The temporary file became the new one by its rename, so no second name is left.
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"VIVARIZ.CFG"}));
    EXPECT_EQ(codeOf([&] { files.close(h); }), err::BadFileNumber) << "the handle outlived the commit";
}

TEST_F(Replacement, CreatesAFileThatDidNotExist) {
    FileHandle h = files.openReplacement("NEW.CFG");
    writeNew(h);
    files.commitReplacement(h);
    EXPECT_EQ(folder.read("NEW.CFG"), "new 1\r\nnew 2\r\n");
    // The mask can only be read by setting another, so it is set to 0 for a moment and put back at
    // once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // A new file gets the rights any ordinary new file would have: with a mask of 022 that is
    // 0644, and not the narrower mode temporary files are often made with.
    EXPECT_EQ(fs::status(folder.path() / "NEW.CFG").permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(Replacement, KeepsTheOldFilesPermissions) {
    // A mode that a plain new file would not get under the usual mask of 022, so it must have come
    // from the old file.
    fs::permissions(folder.path() / "VIVARIZ.CFG", static_cast<fs::perms>(0640));
    FileHandle h = files.openReplacement("VIVARIZ.CFG");
    writeNew(h);
    files.commitReplacement(h);
    EXPECT_EQ(fs::status(folder.path() / "VIVARIZ.CFG").permissions(), static_cast<fs::perms>(0640));
}

// A rename onto the link would replace the link and leave the shared file old. The save therefore
// works on the file the link leads to.
TEST_F(Replacement, FollowsASymbolicLinkAndKeepsTheLink) {
    fs::create_directory(folder.path() / "real");
    folder.write("real/SHARED.CFG", "old\r\n");
    fs::create_symlink("real/SHARED.CFG", folder.path() / "LINK.CFG");
    FileHandle h = files.openReplacement("LINK.CFG");
    writeNew(h);
    files.commitReplacement(h);
    EXPECT_TRUE(fs::is_symlink(folder.path() / "LINK.CFG"));
    EXPECT_EQ(fs::read_symlink(folder.path() / "LINK.CFG"), "real/SHARED.CFG");
    EXPECT_EQ(folder.read("real/SHARED.CFG"), "new 1\r\nnew 2\r\n");
    // Nothing is left in the folder of the real file, and the next check shows the same for the
    // folder of the link.
    EXPECT_EQ(namesIn(folder.path() / "real"), (std::set<std::string>{"SHARED.CFG"}));
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"LINK.CFG", "VIVARIZ.CFG", "real"}));
}

TEST_F(Replacement, AbandonedReplacementLeavesTheOldFileAndNoTemporaryFile) {
    struct Case {
        const char* what;
        // Gets the handle as well, though closeAll has no need of it.
        std::function<void(Files&, FileHandle)> abandon;
    };
    // Only a commit replaces the file; a plain close gives the new text up. The second case runs
    // in the same folder and so also shows that the first left nothing behind.
    for (const Case& k : {Case{"closeAll", [](Files&f, FileHandle) { f.closeAll(); }},
                          Case{"close", [](Files&f, FileHandle h) { f.close(h); }}}) {
        FileHandle h = files.openReplacement("VIVARIZ.CFG");
        writeNew(h);
        EXPECT_EQ(namesIn(folder.path()).size(), 2u) << "the new file is written beside the old one";
        k.abandon(files, h);
        EXPECT_EQ(folder.read("VIVARIZ.CFG"), "old\r\n") << k.what;
        EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"VIVARIZ.CFG"})) << k.what;
    }
}

TEST_F(Replacement, LeavingTheProgramBeforeTheCommitLeavesNoTemporaryFile) {
    {
        PosixFiles other;
        FileHandle h = other.openReplacement("VIVARIZ.CFG");
        other.writeLine(h, "new");
    }
    EXPECT_EQ(folder.read("VIVARIZ.CFG"), "old\r\n");
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"VIVARIZ.CFG"}));
}

// A save that a killed program left half-way leaves its temporary file; the next
// save removes it, and only it: not one of a save still running (its lock is
// held), not another user's, not a link or a name of another pattern.
TEST_F(Replacement, TheNextSaveRemovesWhatAKilledSaveLeft) {
    // The pattern is a dot, the file's name, ".zadovazi-" and six letters or digits. This one
    // fits, is an ordinary file and is locked by nobody, so it is the one to go.
    const std::string left = ".VIVARIZ.CFG.zadovazi-Ab3xY9";
    folder.write(left, "half a save");
    folder.write(".VIVARIZ.CFG.zadovazi-Run123", "a save that runs");
    const int running = ::open(".VIVARIZ.CFG.zadovazi-Run123", O_RDONLY | O_CLOEXEC);
    // A flock belongs to the opening it was made on, so the save's own try on this file fails even
    // though it comes from the same process.
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    // Fits the pattern but is a link, so it stays.
    fs::create_symlink("VIVARIZ.CFG", ".VIVARIZ.CFG.zadovazi-LnK123");
    // Near misses, in order: without the program's tag, with five characters instead of six, for
    // another file, and with a character too many.
    const std::set<std::string> others{".VIVARIZ.CFG.Ab3xY9", ".VIVARIZ.CFG.zadovazi-Ab3xY",
                                       ".HOME.CFG.zadovazi-Ab3xY9", ".VIVARIZ.CFG.zadovazi-Ab3xY9~"};
    for (const std::string& name : others) folder.write(name, "not ours to remove");
    std::set<std::string> kept = others;
    kept.insert({"VIVARIZ.CFG", ".VIVARIZ.CFG.zadovazi-Run123", ".VIVARIZ.CFG.zadovazi-LnK123"});
    // Only root can make a file that belongs to someone else, so that part is left out for other
    // users.
    if (::geteuid() == 0) {
        folder.write(".VIVARIZ.CFG.zadovazi-Nob0dy", "another user's");
        ASSERT_EQ(::chown(".VIVARIZ.CFG.zadovazi-Nob0dy", 65534, 65534), 0);
        kept.insert(".VIVARIZ.CFG.zadovazi-Nob0dy");
    }
    FileHandle h = files.openReplacement("VIVARIZ.CFG");
    writeNew(h);
    files.commitReplacement(h);
    ::close(running);
    // Everything in kept is still there, and the file named in left, which is not in it, is gone.
    EXPECT_EQ(namesIn(folder.path()), kept);
    EXPECT_EQ(folder.read("VIVARIZ.CFG"), "new 1\r\nnew 2\r\n");
}

TEST_F(Replacement, FailedCommitLeavesTheOldFileIntact) {
    FileHandle h = files.openReplacement("VIVARIZ.CFG");
    writeNew(h);
    {
        // The new text has 14 bytes, so writing it out fails before the rename.
        FileSizeLimit disk(4);
        EXPECT_EQ(codeOf([&] { files.commitReplacement(h); }), err::DiskFull);
    }
    EXPECT_EQ(folder.read("VIVARIZ.CFG"), "old\r\n");
    // After a failed commit the replacement is still open. Giving it up must remove the temporary
    // file and must not try the commit again.
    files.closeAll();  // the user answered NO
    EXPECT_EQ(folder.read("VIVARIZ.CFG"), "old\r\n");
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"VIVARIZ.CFG"}));
}

TEST_F(Replacement, RetriedCommitWritesTheNewFileOnce) {
    FileHandle h = files.openReplacement("VIVARIZ.CFG");
    writeNew(h);
    {
        FileSizeLimit disk(4);
        MendingTrap trap([&] { disk.lift(); });
        // The second try starts with a temporary file that may hold the first 4 bytes already; the
        // new file must have each line once all the same.
        trapped(trap, [&] { files.commitReplacement(h); });
        EXPECT_EQ(trap.codes, std::vector<int>{err::DiskFull});
    }
    EXPECT_EQ(folder.read("VIVARIZ.CFG"), "new 1\r\nnew 2\r\n");
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"VIVARIZ.CFG"}));
}

// ---------------------------------------------------------------- what PURGE reads and makes

TEST(Files, ReadBlockGivesTheBytesAsTheyStandAndNothingAtTheEnd) {
    WorkFolder folder;
    // Holds a NUL, a lone LF and two Ctrl-Z, all of which readLine would drop or treat as special.
    const std::string bytes = "A\r\n\0B\nC\x1A"s + std::string(600000, 'x') + "\x1A\0"s;  // more than one read buffer
    folder.write("CALLS.LOG", bytes);
    PosixFiles files;
    FileHandle h = files.openInput("CALLS.LOG", LineEnds::CrOrLf);
    std::string read;
    int blocks = 0;
    // A string_view owns no bytes, so each block is added to read before the next call, which may
    // reuse the memory behind it.
    for (std::string_view block = files.readBlock(h); !block.empty(); block = files.readBlock(h), ++blocks)
        read += block;
    EXPECT_EQ(read, bytes);
    EXPECT_GT(blocks, 1);
    // Asking again at the end is allowed and gives another empty block, not InputPastEnd.
    EXPECT_TRUE(files.readBlock(h).empty());
    files.close(h);
    FileHandle out = files.openOutput("OUT.LOG");
    EXPECT_EQ(codeOf([&] { files.readBlock(out); }), err::BadFileMode);
}

// Whatever has the name, createNew makes nothing there and follows no link.
struct TakenName {
    const char* what;
    // Runs inside the working folder, so the relative names in the cases lead there.
    std::function<void()> setUp;
};

std::ostream& operator<<(std::ostream& os, const TakenName& k) { return os << k.what; }

class CreateNew : public ::testing::TestWithParam<TakenName> {};

TEST_P(CreateNew, NeverOpensWhatHasTheName) {
    WorkFolder folder;
    folder.write("THEIRS", "theirs");
    // Comes after THEIRS is written, since several cases copy it or link to it.
    GetParam().setUp();
    PosixFiles files;
    // A taken name is an answer, not a failure: no handle comes back and nothing is raised, so the
    // caller can choose what to do.
    EXPECT_FALSE(files.createNew("TEMP.LOG").has_value());
    EXPECT_EQ(folder.read("THEIRS"), "theirs");
    EXPECT_FALSE(fs::exists("NOWHERE"));  // a dangling link's target is not made
}

INSTANTIATE_TEST_SUITE_P(
    Files, CreateNew,
    ::testing::Values(TakenName{"a file", [] { fs::copy_file("THEIRS", "TEMP.LOG"); }},
                      TakenName{"another name of a file", [] { fs::create_hard_link("THEIRS", "TEMP.LOG"); }},
                      TakenName{"a link to a file", [] { fs::create_symlink("THEIRS", "TEMP.LOG"); }},
                      TakenName{"a dangling link", [] { fs::create_symlink("NOWHERE", "TEMP.LOG"); }},
                      TakenName{"a directory", [] { fs::create_directory("TEMP.LOG"); }},
                      TakenName{"a FIFO", [] { ::mkfifo("TEMP.LOG", 0600); }}),
    test::caseName<TakenName>);

TEST(Files, CreateNewMakesAFileWhereTheNameIsFree) {
    WorkFolder folder;
    PosixFiles files;
    const auto h = files.createNew("TEMP.LOG");
    ASSERT_TRUE(h.has_value());
    files.writeLine(*h, "A");
    files.close(*h);
    EXPECT_EQ(folder.read("TEMP.LOG"), "A\r\n");
    // A missing folder does raise, so that it is not mistaken for a name that is taken.
    EXPECT_EQ(codeOf([&] { files.createNew("NODIR/TEMP.LOG"); }), err::PathNotFound);
}

TEST(Files, KeepOwnerAndModeChangesTheOpenFileWhateverIsAtItsName) {
    WorkFolder folder;
    folder.write("CALLS.LOG", "log");
    folder.write("THEIRS", "theirs");
    // Mode 0640 for the log and 0700 for THEIRS, so the checks below can tell which of them was
    // changed, and to what.
    fs::permissions("CALLS.LOG", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::permissions("THEIRS", fs::perms::owner_all);
    PosixFiles files;
    FileHandle log = files.openInput("CALLS.LOG");
    // The name is free in a new folder, so the optional has a value.
    FileHandle temp = *files.createNew("TEMP.LOG");
    // Someone moves the new file away and puts a link to a file of theirs at its name.
    fs::rename("TEMP.LOG", "MOVED.LOG");
    fs::create_symlink("THEIRS", "TEMP.LOG");
    // Works through the two open files. Going by the name TEMP.LOG would follow the link and
    // change THEIRS instead.
    files.keepOwnerAndMode(log, temp);
    EXPECT_EQ(fs::status("MOVED.LOG").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::status("THEIRS").permissions(), fs::perms::owner_all);
    files.closeAll();
}

TEST(Files, StatusTellsWhatStandsAtANameAndWhichFileIsOpen) {
    using Holds = FileStatus::Holds;
    WorkFolder folder;
    folder.write("CALLS.LOG", "log");
    folder.write("OTHER", "other");
    fs::create_hard_link("CALLS.LOG", "HARD.LOG");
    fs::create_symlink("CALLS.LOG", "LINK.LOG");
    fs::create_directory("DIR");
    PosixFiles files;
    // The file stays open in files, so its identity cannot pass to another file while the names
    // are compared with it.
    const FileStatus open = files.statusOf(files.openInput("CALLS.LOG"));
    struct Case {
        const char* name;
        Holds holds;
        // Whether the name leads to the open log itself, and not just to one with the same text.
        bool theOpenFile;
    } cases[] = {
        {"CALLS.LOG", Holds::RegularFile, true}, {"HARD.LOG", Holds::RegularFile, true},
        {"LINK.LOG", Holds::Link, false},        {"OTHER", Holds::RegularFile, false},
        {"DIR", Holds::SomethingElse, false},    {"MISSING", Holds::Nothing, false},
        {"OTHER/UNDER", Holds::Nothing, false},
    };
    // statusAt does not follow a link: LINK.LOG is reported as a link and is not the open file,
    // although it points to it. HARD.LOG is a second name of the same file and so is the same.
    for (const Case& c : cases) {
        const FileStatus at = files.statusAt(c.name);
        EXPECT_EQ(at.holds, c.holds) << c.name;
        EXPECT_EQ(at.sameFileAs(open), c.theOpenFile) << c.name;
    }
    EXPECT_FALSE(FileStatus{}.sameFileAs(FileStatus{}));  // nothing is no file
}

TEST(Files, ALongPieceThatFailsPartWayIsWrittenOnceWhenRetried) {
    // A piece this long goes to the file as it lies; the disk fills up inside it.
    WorkFolder folder;
    PosixFiles files;
    // HEAD is 6 bytes and the piece 300000, so a limit of 100000 falls inside the piece.
    const std::string head = "HEAD\r\n", piece(300000, 'p');
    {
        FileSizeLimit disk(100000);
        MendingTrap trap([&] { disk.lift(); });
        FileHandle h = *files.createNew("TEMP.LOG");
        trapped(trap, [&] { files.write(h, head); });
        // About a third of the piece is in the file when this fails. The retry passes the whole
        // piece again, and must go on where the first try stopped or write over it, never add it a
        // second time.
        trapped(trap, [&] { files.write(h, piece); });
        trapped(trap, [&] { files.close(h); });
        EXPECT_EQ(trap.codes, std::vector<int>{err::DiskFull});
    }
    // The head comes first although it may still have been in the buffer when the long piece was
    // written.
    EXPECT_EQ(folder.read("TEMP.LOG"), head + piece);
}

}  // namespace
}  // namespace zv
