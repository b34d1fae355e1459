#pragma once
// PURGE's file work: copy the lines dated on or after a cutoff into a temporary
// file beside the log, then put that file in the log's place in one step.
#include <optional>
#include <string>

#include "base/error_trap.hpp"
#include "log/purge_scan.hpp"
#include "platform/files/files.hpp"

namespace zv {

inline constexpr const char* PurgeTempFile = "TEMP.LOG";

// The purge's temporary file, made anew and open for writing.
struct PurgeTemp {
    FileHandle handle;
    std::string name;
};

// Makes the temporary file of a purge of the open log: TEMP.LOG in the log file's
// own directory (an old plain TEMP.LOG there is removed first, which empties it
// without touching another name of its file). When TEMP.LOG is the log itself (by
// name, or as another name of its file), or a link, or anything but a plain file,
// the first of TEMP1.LOG to TEMP9.LOG that is not there yet instead, so that a
// purge never empties the log it is reading, nor another file of the user's. The
// file is created only where nothing has the name, so a link put there meanwhile
// is never followed: the next name is taken then.
PurgeTemp createPurgeTemp(Files& files, FileHandle log, const std::string& logPath);

// How long a purge waits for the log's lock, which an append of another copy of the
// program holds for a moment (or another program for good), before it gives up.
inline constexpr double PurgeLockWait = 10;

// Streams the log (the file a link names, when it is one) through the temporary
// file beside it, keeping every line a reader sees whose date key is at least the
// cutoff key, unchanged and in order, each ending in CR LF, and then what stands
// from the first Ctrl-Z on, unchanged (see PurgeScan). The log is locked first, so
// that appends wait for the purged log (up to `lockWait` seconds for the lock: a
// log another program keeps locked is PERMISSION DENIED). The temporary file gets
// the log's permissions, owner and group on its open descriptor, is flushed to disk
// and renamed over the log, unless its name has been given to another file
// meanwhile; the log is never deleted first. Nor is it replaced when its name no
// longer holds the file that was read as it was read (an editor saved it, a rotation
// moved it, a program that takes no lock wrote to it): the temporary file is removed,
// the log left as it stands, and the trap told PATH/FILE ACCESS ERROR; YES purges
// the log that has the name now. Every file operation goes through the trap: after
// NO the log is as it was, and a partly written temporary file may be left behind.
PurgeCount purgeLogFile(Files& files, ErrorTrap& trap, const std::string& logFileName, const std::string& cutoff,
                        double lockWait = PurgeLockWait);

// What a purge without the error screen came to.
struct PurgeOutcome {
    PurgeCount count;                      // meaningful when there is no failure
    std::optional<PlatformError> failure;  // none: the purged log is in the log's place
};

// The same purge for a caller that has no one to answer the error screen (a
// command-line purge): the first failure ends it and is handed back. The log is
// then as it was, no temporary file of the purge is left, and no file stays open.
PurgeOutcome purgeLogFile(Files& files, const std::string& logFileName, const std::string& cutoff,
                          double lockWait = PurgeLockWait);

}  // namespace zv
