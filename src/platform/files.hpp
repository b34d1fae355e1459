#pragma once
// DOS-style text files. Every failure is raised as PlatformError with the
// program's error code; callers run these through trapped().
#include <string>

namespace zv {

using FileHandle = int;

class Files {
public:
    virtual ~Files() = default;
    virtual FileHandle openInput(const std::string& name) = 0;   // must exist
    virtual FileHandle openOutput(const std::string& name) = 0;  // created or emptied
    virtual FileHandle openAppend(const std::string& name) = 0;  // created when missing
    // A line ends at CR; an LF right after the CR is skipped; NUL bytes are dropped;
    // a lone LF belongs to the line; Ctrl-Z ends the file; no length limit.
    virtual std::string readLine(FileHandle h) = 0;
    virtual bool atEnd(FileHandle h) = 0;
    // Writes the text and CR LF.
    virtual void writeLine(FileHandle h, const std::string& text) = 0;
    // Closing a file that was written flushes it to disk.
    virtual void close(FileHandle h) = 0;
    // Closes every open file; a replacement not yet committed is discarded.
    virtual void closeAll() = 0;
    virtual void remove(const std::string& name) = 0;
    virtual void rename(const std::string& from, const std::string& to) = 0;

    // Safe replace: writes go to a new file beside the one named (following a
    // symbolic link to the file it names); commit flushes it to disk, gives it the
    // old file's permissions and renames it over the old file in one step. Until
    // then, and after any failure, the old file is as it was.
    virtual FileHandle openReplacement(const std::string& name) = 0;
    virtual void commitReplacement(FileHandle h) = 0;
};

// The directory part of a file name, with its trailing slash ("" for none).
std::string directoryOf(const std::string& name);

}  // namespace zv
