#pragma once
// The wake sources of a fake keyboard: the descriptors a wait watches, and for
// each that a test has given an input, when that input comes (fake clock seconds).
// A wait on the fake clock ends no later than that moment, as poll() would.
#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace zv::test {

class FakeWakeSources {
public:
    // Adding one twice counts once.
    void add(int fd) {
        if (std::find(watched_.begin(), watched_.end(), fd) == watched_.end()) watched_.push_back(fd);
    }
    void remove(int fd) { std::erase(watched_, fd); }
    // The descriptor's input comes when `nextInputAt` says (infinity: none on its way).
    void inputOn(int fd, std::function<double()> nextInputAt) { inputs_.emplace_back(fd, std::move(nextInputAt)); }

    // The descriptors watched now.
    const std::vector<int>& watched() const { return watched_; }
    // Seconds from `now` to the first input of a watched descriptor (negative when
    // it is there already, infinity when none is on its way).
    double secondsToInput(double now) const {
        double first = std::numeric_limits<double>::infinity();
        for (const auto& [fd, nextInputAt] : inputs_)
            if (std::find(watched_.begin(), watched_.end(), fd) != watched_.end())
                first = std::min(first, nextInputAt() - now);
        return first;
    }

private:
    std::vector<int> watched_;
    std::vector<std::pair<int, std::function<double()>>> inputs_;
};

}  // namespace zv::test
