#pragma once
// The keys by which PURGE compares a log line's date with the typed date.
// Both put the year first (YY then MM-DD) so that comparing them as text
// compares dates within one century; year 00 comes before year 99.
#include <string>
#include <string_view>

namespace zv {

// A line's date key lies within its first 60 columns.
inline constexpr std::size_t DateKeyColumns = 60;

// Columns 59-60 of a log line, then columns 53-57. Characters past the end of a
// short line are simply missing, so its key is shorter (empty below 53 columns).
std::string dateKey(std::string_view line);

// The purge date field MM-DD-YY as a key: its last two characters, then its first five.
std::string cutoffKey(std::string_view field);

// True when a line with this date key is kept by a purge with this cutoff key:
// keys compare byte by byte (as unsigned codes); a key that is the start of the
// other is the smaller.
inline bool keptByPurge(std::string_view lineKey, std::string_view cutoff) { return lineKey >= cutoff; }

}  // namespace zv
