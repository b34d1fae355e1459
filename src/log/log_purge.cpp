#include "log/log_purge.hpp"

#include <exception>
#include <optional>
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

namespace {
// A name that keeps being given to other files while the purge opens it is given up on.
constexpr int MostReopens = 8;

// The log open for reading and locked, so that appends wait for the purge, after a
// look that the name still holds the file opened: an append before a Ctrl-Z may have
// put a new log in its place meanwhile, which is the one to purge.
FileHandle openLockedLog(Files& files, const std::string& logPath, double lockWait) {
    for (int reopened = 0;; ++reopened) {
        const FileHandle log = files.openInput(logPath, LineEnds::CrOrLf);
        if (!files.lockForChange(log, lockWait)) {
            files.close(log);
            raise(err::PermissionDenied, logPath + ": locked by another program");
        }
        try {
            const FileStamp opened = files.stampOf(log);
            const std::optional<FileStamp> named = files.stamp(logPath);
            if (named && named->device == opened.device && named->inode == opened.inode) return log;
        } catch (const PlatformError&) {
            files.abandon(log);  // its lock would hold off the purge run again
            throw;
        }
        files.close(log);
        if (reopened == MostReopens) raise(err::PathFileAccessError, logPath + ": replaced again and again");
    }
}

// The log's name no longer holds the file that was read, as it was read.
struct LogChangedMeanwhile {
    PlatformError failure{err::PathFileAccessError, ""};
};

// What a purge has open, let go of when a failure ends it where nobody is to be
// shown it (the error screen's NO closes every file itself, and leaves what the
// temporary file holds): the temporary file is removed too.
class HeldFiles {
public:
    HeldFiles(Files& files, bool cleanUp) : files_(files), cleanUp_(cleanUp) {}
    ~HeldFiles() {
        if (!cleanUp_ || std::uncaught_exceptions() == exceptions_) return;
        if (temp_) {
            files_.abandon(temp_->handle);
            removeQuietly(temp_->name);
        }
        if (log_) files_.abandon(*log_);
    }
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;

    void log(FileHandle h) { log_ = h; }
    void temp(const PurgeTemp& t) { temp_ = t; }
    void tempGone() { temp_.reset(); }

private:
    void removeQuietly(const std::string& name) {
        try {
            files_.remove(name);
        } catch (const PlatformError&) {
            // Not there (any more): nothing is left behind.
        }
    }
    Files& files_;
    bool cleanUp_;
    int exceptions_ = std::uncaught_exceptions();
    std::optional<FileHandle> log_;
    std::optional<PurgeTemp> temp_;
};

// One purge of the file that has the log's name now.
PurgeCount purgeOnce(Files& files, ErrorTrap& trap, const std::string& logFileName, const std::string& cutoff,
                     double lockWait, bool cleanUpOnFailure) {
    HeldFiles held(files, cleanUpOnFailure);
    // A log reached through a link is purged where it is, so the link stays a link.
    const std::string logPath = trapped(trap, [&] { return linkTarget(logFileName); });
    // The log is opened first, so a missing log stops the purge before anything is written.
    // Appends (the watch mode's, another DIALER's) wait until the purged log has taken
    // its place, and then go to it.
    const FileHandle log = trapped(trap, [&] { return openLockedLog(files, logPath, lockWait); });
    held.log(log);
    const FileStamp read = trapped(trap, [&] { return files.stampOf(log); });
    const PurgeTemp temp = trapped(trap, [&] { return createPurgeTemp(files, log, logPath); });
    held.temp(temp);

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

    // What another program put at the log's name meanwhile, or wrote into the log
    // without its lock, is left as it stands: it would be lost under the purged log.
    // One step: until the rename succeeds the log keeps its old contents. A name
    // given to another file since (a link swapped in) is never put in the log's place.
    try {
        trapped(trap, [&] {
            if (files.stamp(logPath) != read || files.stampOf(log) != read) throw LogChangedMeanwhile{};
            if (!files.statusAt(temp.name).sameFileAs(written))
                raise(err::PathFileAccessError, temp.name + ": no longer the purge's file");
            files.rename(temp.name, logPath);
        });
    } catch (const LogChangedMeanwhile&) {
        trapped(trap, [&] { files.remove(temp.name); });
        held.tempGone();
        trapped(trap, [&] { files.close(log); });
        throw LogChangedMeanwhile{PlatformError(
            err::PathFileAccessError, logFileName +
                                          ": changed by another program while it was purged; left as it is, " +
                                          temp.name + " removed")};
    }
    held.tempGone();
    trapped(trap, [&] { files.close(log); });  // lets the appends held off go to the purged log
    return scan.count();
}

// Hands every failure back at once.
class NobodyToAsk final : public ErrorTrap {
public:
    void handle(const PlatformError& failure) override { throw failure; }
};
}  // namespace

PurgeCount purgeLogFile(Files& files, ErrorTrap& trap, const std::string& logFileName, const std::string& cutoff,
                        double lockWait) {
    for (;;) {
        try {
            return purgeOnce(files, trap, logFileName, cutoff, lockWait, false);
        } catch (const LogChangedMeanwhile& changed) {
            trap.handle(changed.failure);  // YES: the log that has the name now is purged
        }
    }
}

PurgeOutcome purgeLogFile(Files& files, const std::string& logFileName, const std::string& cutoff, double lockWait) {
    NobodyToAsk trap;
    try {
        return {purgeOnce(files, trap, logFileName, cutoff, lockWait, true), std::nullopt};
    } catch (const LogChangedMeanwhile& changed) {
        return {{}, changed.failure};
    } catch (const PlatformError& failure) {
        return {{}, failure};
    }
}

}  // namespace zv
