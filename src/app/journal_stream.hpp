#pragma once
// Whether standard error is the journal: systemd names the journal's stream in
// JOURNAL_STREAM as "device:inode" for the service's standard output and error.
// Only there do lines carry the <N> syslog priorities journald reads; on a
// terminal, in a file or a pipe they would be noise.
#include <string>

namespace zv {

// True when `journalStream` (JOURNAL_STREAM's value, or nullptr) names the file
// with this device and inode numbers.
bool namesJournalStream(const char* journalStream, unsigned long long device, unsigned long long inode);

// True when the process's standard error is the stream JOURNAL_STREAM names.
bool standardErrorIsJournal(const char* journalStream);

}  // namespace zv
