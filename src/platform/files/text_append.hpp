#pragma once
// Lines added to the end of a text file's text (the call log's appends), one
// program at a time and whole: a kill at any moment leaves the file as it was
// or with every line in.
//
// How this works: the appender holds the file's exclusive flock, which a purge
// holds too while it replaces the log, and then checks that the name still holds
// the file it opened (a purge, an editor's save or a rotation may have put another
// file there: it opens that one and goes round again). Where the text ends at the
// file's end, the lines are written there and flushed; a failure cuts the file back
// to its old size. Where a Ctrl-Z ends the text before the file's end, the lines
// go before it: the whole new file is written beside the old one, a block at a
// time, flushed, given the old one's owner and permissions, and renamed over it
// (after a last look that the name still holds the file that was read, unchanged).
// A kill before the rename leaves the old file and a temporary file that the next
// save beside it removes.
#include <string>
#include <string_view>

namespace zv::posix {

enum class Appended { Done, Locked };

// Appends `lines` (whole lines, each ending in CR LF) to the text of the file open
// at `fd` under `name`: opened for reading and writing, or for writing alone
// (`readable` false: the file is appended to at its very end, since its text cannot
// be read). Waits for the lock up to `lockWait` seconds: Locked, with nothing
// written, when another holds it still. `fd` may be replaced by a descriptor of the
// file that has the name now. Failures are raised; the file is then as it was.
Appended appendLines(int& fd, const std::string& name, bool readable, std::string_view lines, double lockWait);

// A new file beside `target` for its replacement: ".NAME.zadovazi-" and six letters
// or digits, open for writing and locked while it lives, made after the temporary
// files of saves that a killed program left there were removed.
struct FileBeside {
    int fd;
    std::string name;
};
FileBeside makeFileBeside(const std::string& target);

}  // namespace zv::posix
