#pragma once
// What rows 1 and 2 showed, and when: the record a keyboard keeps of the screen
// at its reads, for a test to ask when a row first (or last) read so.
#include <string>
#include <utility>
#include <vector>

namespace zv::test {

// Rows 1 and 2 as first seen so at a moment, and the last read that still saw them.
struct Sighting {
    double at;
    std::string row1;
    std::string row2;
    double until;
};

class RowsSeen {
public:
    // The rows as read at `at`: a new sighting when they differ from the last.
    void note(double at, std::string row1, std::string row2) {
        if (seen_.empty() || seen_.back().row1 != row1 || seen_.back().row2 != row2)
            seen_.push_back({at, std::move(row1), std::move(row2), at});
        else
            still(at);
    }
    // A read at `at` saw the same rows as the last.
    void still(double at) {
        if (!seen_.empty()) seen_.back().until = at;
    }

    bool empty() const { return seen_.empty(); }
    const std::vector<Sighting>& all() const { return seen_; }
    // The first moment at or after `after` at which row 1 began with the text; -1 when never.
    double firstSeen(const std::string& row1Start, double after) const {
        for (const Sighting& s : seen_)
            if (s.at >= after && s.row1.starts_with(row1Start)) return s.at;
        return -1;
    }
    // The last read before `before` at which row 1 began with the text; -1 when never.
    double lastSeenBefore(const std::string& row1Start, double before) const {
        double last = -1;
        for (const Sighting& s : seen_)
            if (s.at < before && s.row1.starts_with(row1Start)) last = s.until < before ? s.until : s.at;
        return last;
    }

private:
    std::vector<Sighting> seen_;
};

}  // namespace zv::test
