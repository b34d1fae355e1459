#include "log/log_purge.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "log/date_key.hpp"

namespace zv {

namespace {
// How much of a long line is held at a time.
constexpr std::size_t LinePieceSize = 1 << 16;

// True when both names reach one existing file (a link to the log counts).
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// True when something of that name is there already (a broken link counts).
bool nameTaken(const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
}

// The purged log keeps the permissions, owner and group of the log it replaces, so
// that a log only its owner may read stays that way. Only a plain file of our own
// making is changed (never what a TEMP.LOG link points at); where that cannot be
// done (only a privileged process may give a file away) the new log keeps what it
// was made with.
void keepOwnerAndPermissions(const std::string& logFileName, const std::string& tempName) {
    struct stat log{}, temp{};
    if (::stat(logFileName.c_str(), &log) != 0 || ::lstat(tempName.c_str(), &temp) != 0 || !S_ISREG(temp.st_mode))
        return;
    (void)!::chown(tempName.c_str(), log.st_uid, log.st_gid);
    ::chmod(tempName.c_str(), log.st_mode & 07777);
}

// A TEMP.LOG the purge may empty and use: none there yet, or a plain file. A link
// there is never followed, nor anything but a regular file written.
bool usableTemp(const std::string& name) {
    struct stat st{};
    return ::lstat(name.c_str(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

// Copies what is left of a line (after its first piece) when it is kept, skips it otherwise.
void passRestOfLine(Files& files, ErrorTrap& trap, FileHandle log, FileHandle temp, bool keep, std::string& piece) {
    bool ended = false;
    while (!ended) {
        ended = trapped(trap, [&] { return files.readPart(log, piece, LinePieceSize); });
        if (keep) trapped(trap, [&] { files.write(temp, piece); });
    }
}
}  // namespace

std::string purgeTempName(const std::string& logFileName) {
    const std::string dir = directoryOf(logFileName);
    const std::string logBase = logFileName.substr(dir.size());
    auto isTheLog = [&](const std::string& base) {
        return base == logBase || sameFile(dir + base, logFileName);
    };
    if (!isTheLog(PurgeTempFile) && usableTemp(dir + PurgeTempFile)) return dir + PurgeTempFile;
    // The log is TEMP.LOG itself: writing TEMP.LOG would empty it before it is read.
    // The same when TEMP.LOG is a link or no plain file. The name used instead must
    // not be a file of the user's either, which the purge would empty and then
    // rename away.
    for (int n = 1; n <= 9; ++n) {
        std::string base = "TEMP" + std::to_string(n) + ".LOG";
        if (!isTheLog(base) && !nameTaken(dir + base)) return dir + base;
    }
    raise(err::PathFileAccessError, logFileName + ": no free name for the purge's temporary file");
}

PurgeCount purgeLogFile(Files& files, ErrorTrap& trap, const std::string& logFileName,
                        const std::string& cutoff) {
    PurgeCount count;
    // A log reached through a link is purged where it is, so the link stays a link.
    const std::string logPath = trapped(trap, [&] { return linkTarget(logFileName); });
    // The log is opened first, so a missing log stops the purge before anything is written.
    FileHandle log = trapped(trap, [&] { return files.openInput(logPath, LineEnds::CrOrLf); });
    const std::string tempName = trapped(trap, [&] { return purgeTempName(logPath); });
    FileHandle temp = trapped(trap, [&] { return files.openOutput(tempName); });

    // The first piece of a line holds its date columns, which alone decide; the rest
    // of a longer line passes through in pieces. The buffer serves every line.
    static_assert(LinePieceSize >= DateKeyColumns);
    std::string piece;
    while (!trapped(trap, [&] { return files.atEnd(log); })) {
        const bool ended = trapped(trap, [&] { return files.readPart(log, piece, LinePieceSize); });
        ++count.read;
        const bool keep = keptByPurge(dateKey(piece), cutoff);
        if (keep) ++count.kept;
        if (ended) {
            if (keep) trapped(trap, [&] { files.writeLine(temp, piece); });
            continue;
        }
        if (keep) trapped(trap, [&] { files.write(temp, piece); });
        passRestOfLine(files, trap, log, temp, keep, piece);
        if (keep) trapped(trap, [&] { files.writeLine(temp, {}); });
    }

    trapped(trap, [&] { files.close(log); });
    trapped(trap, [&] { files.close(temp); });  // flushes the surviving lines to disk
    keepOwnerAndPermissions(logPath, tempName);
    // One step: until the rename succeeds the log keeps its old contents.
    trapped(trap, [&] { files.rename(tempName, logPath); });
    return count;
}

}  // namespace zv
