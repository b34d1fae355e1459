#include "log/log_purge.hpp"

#include <filesystem>
#include <system_error>

#include "log/date_key.hpp"

namespace zv {

namespace {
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

// The purged log keeps the permissions of the log it replaces, so that a log only
// its owner may read stays that way. Only a plain file of our own making is changed
// (never what a TEMP.LOG link points at); where that cannot be done the new log keeps
// the permissions it was made with.
void keepPermissions(const std::string& logFileName, const std::string& tempName) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status log = fs::status(logFileName, ec);
    if (ec || !fs::is_regular_file(fs::symlink_status(tempName, ec)) || ec) return;
    fs::permissions(tempName, log.permissions(), ec);
}
}  // namespace

std::string purgeTempName(const std::string& logFileName) {
    const std::string dir = directoryOf(logFileName);
    const std::string logBase = logFileName.substr(dir.size());
    auto isTheLog = [&](const std::string& base) {
        return base == logBase || sameFile(dir + base, logFileName);
    };
    if (!isTheLog(PurgeTempFile)) return dir + PurgeTempFile;
    // The log is TEMP.LOG itself: writing TEMP.LOG would empty it before it is read.
    // The name used instead must not be a file of the user's either, which the purge
    // would empty and then rename away.
    for (int n = 1; n <= 9; ++n) {
        std::string base = "TEMP" + std::to_string(n) + ".LOG";
        if (!isTheLog(base) && !nameTaken(dir + base)) return dir + base;
    }
    raise(err::PathFileAccessError, logFileName + ": no free name for the purge's temporary file");
}

PurgeCount purgeLogFile(Files& files, ErrorTrap& trap, const std::string& logFileName,
                        const std::string& cutoff) {
    PurgeCount count;
    // The log is opened first, so a missing log stops the purge before anything is written.
    FileHandle log = trapped(trap, [&] { return files.openInput(logFileName); });
    const std::string tempName = trapped(trap, [&] { return purgeTempName(logFileName); });
    FileHandle temp = trapped(trap, [&] { return files.openOutput(tempName); });

    while (!trapped(trap, [&] { return files.atEnd(log); })) {
        std::string line = trapped(trap, [&] { return files.readLine(log); });
        ++count.read;
        if (keptByPurge(dateKey(line), cutoff)) {
            trapped(trap, [&] { files.writeLine(temp, line); });
            ++count.kept;
        }
    }

    trapped(trap, [&] { files.close(log); });
    trapped(trap, [&] { files.close(temp); });  // flushes the surviving lines to disk
    keepPermissions(logFileName, tempName);
    // One step: until the rename succeeds the log keeps its old contents.
    trapped(trap, [&] { files.rename(tempName, logFileName); });
    return count;
}

}  // namespace zv
