#include "log/log_purge.hpp"

#include <string_view>

namespace zv {

PurgeTemp createPurgeTemp(Files& files, FileHandle log, const std::string& logPath) {
    using Holds = FileStatus::Holds;
    const std::string dir = directoryOf(logPath);
    const std::string logBase = logPath.substr(dir.size());
    const FileStatus logStatus = files.statusOf(log);
    for (int n = 0; n <= 9; ++n) {
        const std::string base = n == 0 ? std::string(PurgeTempFile) : "TEMP" + std::to_string(n) + ".LOG";
        if (base == logBase) continue;
        const FileStatus at = files.statusAt(dir + base);
        // TEMP.LOG is the purge's own name, taken back from an earlier purge unless
        // it is the log by another name, a link or no plain file. The others are
        // used only where nothing has the name.
        const bool earlierTemp = n == 0 && at.holds == Holds::RegularFile && !at.sameFileAs(logStatus);
        if (at.holds != Holds::Nothing && !earlierTemp) continue;
        if (earlierTemp) files.remove(dir + base);
        // Made only where nothing has the name: a name taken since is passed over.
        if (const auto handle = files.createNew(dir + base)) return {*handle, dir + base};
    }
    raise(err::PathFileAccessError, logPath + ": no free name for the purge's temporary file");
}

PurgeCount purgeLogFile(Files& files, ErrorTrap& trap, const std::string& logFileName,
                        const std::string& cutoff) {
    // A log reached through a link is purged where it is, so the link stays a link.
    const std::string logPath = trapped(trap, [&] { return linkTarget(logFileName); });
    // The log is opened first, so a missing log stops the purge before anything is written.
    // Appends (the watch mode's, another DIALER's) wait until the purged log has taken
    // its place, and then go to it.
    FileHandle log = trapped(trap, [&] { return files.openInput(logPath, LineEnds::CrOrLf); });
    trapped(trap, [&] { files.holdOffAppends(log); });
    const PurgeTemp temp = trapped(trap, [&] { return createPurgeTemp(files, log, logPath); });

    // The log passes block by block; the kept lines go out as runs of each block.
    PurgeScan scan(cutoff, [&](std::string_view run) { trapped(trap, [&] { files.write(temp.handle, run); }); });
    for (;;) {
        const std::string_view block = trapped(trap, [&] { return files.readBlock(log); });
        if (block.empty()) break;
        scan.feed(block);
    }
    scan.finish();

    // The purged log keeps the permissions, owner and group of the log it replaces,
    // so that a log only its owner may read stays that way.
    trapped(trap, [&] { files.keepOwnerAndMode(log, temp.handle); });
    const FileStatus written = trapped(trap, [&] { return files.statusOf(temp.handle); });
    trapped(trap, [&] { files.close(temp.handle); });  // flushes the surviving lines to disk
    // One step: until the rename succeeds the log keeps its old contents. A name
    // given to another file since (a link swapped in) is never put in the log's place.
    trapped(trap, [&] {
        if (!files.statusAt(temp.name).sameFileAs(written))
            raise(err::PathFileAccessError, temp.name + ": no longer the purge's file");
        files.rename(temp.name, logPath);
    });
    trapped(trap, [&] { files.close(log); });  // lets the appends held off go to the purged log
    return scan.count();
}

}  // namespace zv
