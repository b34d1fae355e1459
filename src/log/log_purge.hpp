#pragma once
// PURGE's file work: copy the lines dated on or after a cutoff into a temporary
// file beside the log, then put that file in the log's place in one step.
#include <string>

#include "base/error_trap.hpp"
#include "platform/files/files.hpp"

namespace zv {

inline constexpr const char* PurgeTempFile = "TEMP.LOG";

// The temporary file of a purge: TEMP.LOG in the log file's own directory. When
// TEMP.LOG is the log itself (by name, or as a link to it), or a link, or anything
// but a plain file, TEMP1.LOG there instead
// (or the first of TEMP2.LOG to TEMP9.LOG that is not there yet), so that a purge
// never empties the log it is reading, nor another file of the user's.
std::string purgeTempName(const std::string& logFileName);

struct PurgeCount {
    long read = 0;  // lines of the log
    long kept = 0;  // lines written to the new log
};

// Streams the log (the file a link names, when it is one; a lone LF ends a line
// too) through the temporary file beside it, keeping every line whose date key is
// at least the cutoff key, unchanged and in order, each ending in CR LF. The
// temporary file is flushed to disk and then renamed over the log; the log is never
// deleted first. Every file operation goes through the trap: after NO the log is as
// it was, and a partly written temporary file may be left behind.
PurgeCount purgeLogFile(Files& files, ErrorTrap& trap, const std::string& logFileName,
                        const std::string& cutoff);

}  // namespace zv
