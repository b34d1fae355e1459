#pragma once
// The bytes on their way to the program over a fake serial channel: each lot
// arrives at its moment (fake clock seconds), is taken in once the clock has
// reached it, and is then read a byte at a time, as a real port's input buffer is.
#include <algorithm>
#include <deque>
#include <limits>
#include <string>
#include <utility>

namespace zv::test {

class ArrivingBytes {
public:
    // Bytes that arrive at `at`, after those that arrive at the same moment or sooner.
    void arriveAt(double at, const std::string& bytes) {
        const auto later = std::upper_bound(arriving_.begin(), arriving_.end(), at,
                                            [](double t, const auto& a) { return t < a.first; });
        arriving_.insert(later, {at, bytes});
    }
    // When the first lot not yet taken in arrives; infinity when none is on its way.
    double nextArrival() const {
        return arriving_.empty() ? std::numeric_limits<double>::infinity() : arriving_.front().first;
    }
    // Takes in what has arrived by `now`; returns how many bytes wait to be read.
    int takeIn(double now) {
        while (!arriving_.empty() && arriving_.front().first <= now + 1e-9) {
            for (char c : arriving_.front().second) waiting_.push_back(c);
            arriving_.pop_front();
        }
        return static_cast<int>(waiting_.size());
    }
    bool waiting() const { return !waiting_.empty(); }
    // The next byte taken in (there must be one).
    char take() {
        const char c = waiting_.front();
        waiting_.pop_front();
        return c;
    }
    // Everything on its way or taken in is gone (the channel was closed).
    void clear() {
        arriving_.clear();
        waiting_.clear();
    }
    // Only what was taken in is gone; what is on its way still comes.
    void clearTakenIn() { waiting_.clear(); }

private:
    std::deque<std::pair<double, std::string>> arriving_;  // sorted by when they arrive
    std::deque<char> waiting_;
};

}  // namespace zv::test
