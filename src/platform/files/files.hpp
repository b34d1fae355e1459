#pragma once
// DOS-style text files. Every failure is raised as PlatformError with the
// program's error code; callers run these through trapped().
//
// Only regular files are read or written: a directory, device or FIFO at a file's
// name is refused with PATH/FILE ACCESS ERROR (75) instead of being read forever,
// blocking the program or being replaced by a file. Opening never waits.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

using FileHandle = int;

// Where a line read from a file ends. Every file ends a line at CR (an LF right
// after it is skipped); the call log, which other tools write too, also at a lone LF.
enum class LineEnds { Cr, CrOrLf };

// What stands at a name, a symbolic link not followed, and which file it is.
struct FileStatus {
    enum class Holds { Nothing, RegularFile, Link, SomethingElse } holds = Holds::Nothing;
    std::uint64_t device = 0, inode = 0;
    // Both are one and the same file (never true for Nothing).
    bool sameFileAs(const FileStatus& other) const {
        return holds != Holds::Nothing && holds == other.holds && device == other.device && inode == other.inode;
    }
};

// What tells one version of a file from another without reading it: its times of
// modification and of status change (nanoseconds), its size and which file it is.
// A file written in place changes its times and mostly its size; a file replaced
// by a rename is another file.
struct FileStamp {
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    std::int64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

class Files {
public:
    virtual ~Files() = default;
    // Must exist.
    virtual FileHandle openInput(const std::string& name, LineEnds ends) = 0;
    FileHandle openInput(const std::string& name) { return openInput(name, LineEnds::Cr); }
    // A new file, or an existing regular file emptied. A symbolic link at the name
    // is never followed (refused, 75), so writing can only reach a file of that name.
    virtual FileHandle openOutput(const std::string& name) = 0;
    // Created when missing. What is written goes on a line of its own at the end of
    // the file's text, where every reader sees it: a Ctrl-Z ends the text, so the
    // lines go just before the first Ctrl-Z in the file, and it and all that stands
    // after it follow them unchanged; a CR LF comes first when the text's last line
    // has no line end. A file this process may write but not read is appended to at
    // its very end. The lines written reach the file together at close, once the
    // file's lock is free (another copy's purge or append holds it): close waits up
    // to ten seconds for it and then fails (70, nothing written), and goes to the
    // file that has the name by then. A kill at any moment leaves the file as it
    // was or with all the lines; when writing them fails the file is left byte for
    // byte as it was, so it never holds part of a line, and the operation may be
    // run again.
    virtual FileHandle openAppend(const std::string& name) = 0;
    // A line ends as the file was opened for (see LineEnds); NUL bytes are dropped;
    // Ctrl-Z ends the file; no length limit.
    virtual std::string readLine(FileHandle h) = 0;
    // The next piece of the current line, at most `most` characters, into `part`
    // (replacing what it held, so one buffer serves every line). True when the line
    // ended with this piece (its line end is read too); false when more of the line
    // follows, for the next call. A long line can so pass without being held whole.
    virtual bool readPart(FileHandle h, std::string& part, std::size_t most) = 0;
    // At the end of the file; only meaningful where a line begins.
    virtual bool atEnd(FileHandle h) = 0;
    // Writes the text and CR LF.
    virtual void writeLine(FileHandle h, const std::string& text) = 0;
    // Writes the text alone (a piece of a line).
    virtual void write(FileHandle h, std::string_view text) = 0;
    // Closing a file that was written flushes it to disk.
    virtual void close(FileHandle h) = 0;
    // Lets go of a file without writing what is still pending (an append whose
    // close failed and that is not to be tried again). Never fails.
    virtual void abandon(FileHandle h) = 0;
    // Closes every open file; a replacement not yet committed is discarded.
    virtual void closeAll() = 0;
    virtual void remove(const std::string& name) = 0;
    virtual void rename(const std::string& from, const std::string& to) = 0;
    // The stamp of the file the name reaches (through symbolic links), or none when
    // there is no such file. Any other failure is raised (a missing folder 76, a
    // folder this user may not search 70). Nothing is opened.
    virtual std::optional<FileStamp> stamp(const std::string& name) = 0;
    // The stamp of the open file.
    virtual FileStamp stampOf(FileHandle h) = 0;

    // The next bytes of a file opened for reading, as they stand in it (no line
    // rule applies: line ends, NUL and Ctrl-Z included), straight from its read
    // buffer: a view valid until the next operation on the file. Empty at the end.
    virtual std::string_view readBlock(FileHandle h) = 0;
    // A new file for writing, never one that is there already: nothing (no handle)
    // when anything has the name, a symbolic link included, which is never followed.
    virtual std::optional<FileHandle> createNew(const std::string& name) = 0;
    // Gives the open file `to` the permissions, owner and group of the open file
    // `from`, on the open files themselves (never through a name). Owner and group
    // only where this process may give a file away (as root); otherwise it keeps
    // its own.
    virtual void keepOwnerAndMode(FileHandle from, FileHandle to) = 0;
    // Takes the lock that appends and purges take on a file to change it, on the
    // open file, for as long as it stays open: tries for up to `waitSeconds` (0:
    // once) and is false while another holds it. A purge holds its log so, so that
    // no line goes into a log it is replacing; the appends wait, and then go to the
    // file that has the name by then.
    virtual bool lockForChange(FileHandle h, double waitSeconds) = 0;
    // The lines appended to the named file as openAppend, writeLine and close put
    // them there, but never waiting: false, with nothing written, while another
    // holds the file's lock. Failures are raised and leave the file as it was.
    virtual bool appendNow(const std::string& name, const std::vector<std::string>& lines) = 0;
    // Which file is open, and what stands at a name (a link not followed).
    virtual FileStatus statusOf(FileHandle h) = 0;
    virtual FileStatus statusAt(const std::string& name) = 0;

    // Safe replace: writes go to a new file beside the one named (following a
    // symbolic link to the file it names); commit flushes it to disk, gives it the
    // old file's permissions, owner and group (where this process may) and renames
    // it over the old file in one step. Until then, and after any failure, the old
    // file is as it was. A file this process could not write in place is refused
    // (70), and so is anything but a regular file (75).
    virtual FileHandle openReplacement(const std::string& name) = 0;
    virtual void commitReplacement(FileHandle h) = 0;
};

// The directory part of a file name, with its trailing slash ("" for none).
std::string directoryOf(const std::string& name);

// The file a name finally reaches through symbolic links (which need not exist);
// the name itself when it is no link.
std::string linkTarget(const std::string& name);

}  // namespace zv
