#pragma once
// The keys by which PURGE compares a log line's date with the typed date.
// Both put the year first (YY then MM-DD) so that comparing them as text
// compares dates within one century; year 00 comes before year 99.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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

// A cutoff key made ready to decide line after line, as keptByPurge does. PURGE
// decides every line of the log: where the line has all its date columns and the
// key its seven characters, both keys are compared as one number each, first
// character highest, which orders them as the text comparison does.
class PurgeCutoff {
public:
    explicit PurgeCutoff(std::string key) : key_(std::move(key)), whole_(key_.size() == 7) {
        for (char c : key_) packed_ = packed_ << 8 | static_cast<unsigned char>(c);
    }
    // `columns`: the line's text, or at least its first DateKeyColumns characters.
    bool keeps(std::string_view columns) const {
        if (whole_ && columns.size() >= DateKeyColumns) return packedKey(columns.data()) >= packed_;
        return keptByPurge(dateKey(columns), key_);
    }

private:
    static std::uint64_t packedKey(const char* line) {
        auto at = [line](int column) { return std::uint64_t{static_cast<unsigned char>(line[column - 1])}; };
        return at(59) << 48 | at(60) << 40 | at(53) << 32 | at(54) << 24 | at(55) << 16 | at(56) << 8 | at(57);
    }
    std::string key_;
    bool whole_;
    std::uint64_t packed_ = 0;
};

}  // namespace zv
