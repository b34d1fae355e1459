#pragma once
#include <deque>
#include <functional>
#include <vector>

#include "base/error_trap.hpp"

namespace zv::test {

// An error trap that records each failure and answers from a script: true is YES
// (run the operation again), false is NO (back to the main menu). With no answer
// left it says NO.
class FakeTrap : public ErrorTrap {
public:
    void answer(bool yes) { answers_.push_back(yes); }
    void handle(const PlatformError& failure) override {
        codes.push_back(failure.code());
        bool yes = !answers_.empty() && answers_.front();
        if (!answers_.empty()) answers_.pop_front();
        if (!yes) throw BackToMainMenu{};
    }
    void beforeOperation() override {
        if (beforeEach) beforeEach();
    }
    std::vector<int> codes;
    // Runs before every trapped operation, as the program's trap brings the terminal up to date.
    std::function<void()> beforeEach;

private:
    std::deque<bool> answers_;
};

}  // namespace zv::test
