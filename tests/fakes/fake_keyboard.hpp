#pragma once
#include <deque>
#include <stdexcept>
#include <string>

#include "fakes/fake_clock.hpp"
#include "platform/keyboard.hpp"

namespace zv::test {

// Thrown when the program keeps polling after the script has run out; ends a test
// that drives a loop which would otherwise run for ever.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("keyboard script exhausted") {}
};

// A scripted keyboard. Each empty poll moves the fake clock on by 10 ms.
class FakeKeyboard : public Keyboard {
public:
    explicit FakeKeyboard(FakeClock& clock) : clock_(clock) {}

    // Keys available from now on, one per poll, in order.
    void type(const std::string& ordinaryKeys) {
        for (char c : ordinaryKeys) press(std::string(1, c));
    }
    void press(const std::string& keyText) { at(0, keyText); }
    void pressExtended(int scan) { press(key::extended(scan)); }
    // A key that arrives the given number of seconds from now (after the keys already queued).
    void at(double secondsFromNow, const std::string& keyText) {
        double when = clock_.elapsed() + secondsFromNow;
        if (!script_.empty() && script_.back().when > when) when = script_.back().when;
        script_.push_back({when, keyText});
    }
    // Idle polls allowed after the script has run out before ScriptExhausted.
    void setIdleLimit(long polls) { idleLimit_ = polls; }
    bool empty() const { return script_.empty(); }
    long polls() const { return polls_; }

    std::string poll() override {
        ++polls_;
        if (!script_.empty() && script_.front().when <= clock_.elapsed() + 1e-9) {
            std::string k = script_.front().key;
            script_.pop_front();
            idle_ = 0;
            return k;
        }
        if (script_.empty() && ++idle_ > idleLimit_) throw ScriptExhausted();
        clock_.advance(0.01);
        return "";
    }

private:
    struct Event {
        double when;
        std::string key;
    };
    FakeClock& clock_;
    std::deque<Event> script_;
    long idle_ = 0;
    long idleLimit_ = 100000;
    long polls_ = 0;
};

}  // namespace zv::test
