/*
 * Parses a "device:inode" text strictly and compares both numbers with what fstat reports for
 * descriptor 2; a missing or malformed text, or a failed fstat, counts as no match.
 */
#include "app/journal_stream.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace zv {
namespace {

// A whole decimal number, all of `text` up to `end`.
bool readNumber(const char* text, char stop, unsigned long long& value, const char*& after) {
    // strtoull alone would skip leading blanks and take a sign, so the first character must be a
    // digit.
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != stop) return false;
    after = end;
    return true;
}

}  // namespace

bool namesJournalStream(const char* journalStream, unsigned long long device, unsigned long long inode) {
    if (!journalStream) return false;
    unsigned long long dev = 0, ino = 0;
    const char* after = nullptr;
    if (!readNumber(journalStream, ':', dev, after)) return false;
    // With "8:12", after points at the colon here.
    if (!readNumber(after + 1, '\0', ino, after)) return false;
    return dev == device && ino == inode;
}

bool standardErrorIsJournal(const char* journalStream) {
    struct stat st {};
    if (!journalStream || ::fstat(2, &st) != 0) return false;
    return namesJournalStream(journalStream, st.st_dev, st.st_ino);
}

}  // namespace zv
