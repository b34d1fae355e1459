#pragma once
#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_clock.hpp"
#include "fakes/wake_sources.hpp"
#include "platform/terminal/keyboard.hpp"

namespace zv::test {

// Thrown when the program keeps polling after the script has run out; ends a test
// that drives a loop which would otherwise run for ever.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("keyboard script exhausted") {}
};

// A scripted keyboard. Each empty poll moves the fake clock on by 10 ms. A wait
// (waitKey) answers at once: it moves the clock to the next scripted key, wake-up or
// wake source's input, or to the wait's limit, whichever is first; with nothing scripted it moves the
// clock 10 ms, as a poll does, so that a test whose script has run out ends soon.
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
    // A wake source's input the given number of seconds from now: a wait running
    // then ends early without a key.
    void wakeAt(double secondsFromNow) {
        const double when = clock_.elapsed() + secondsFromNow;
        wakes_.insert(std::upper_bound(wakes_.begin(), wakes_.end(), when), when);
    }
    // A wake source whose input comes when `nextInputAt` says (fake clock seconds): a
    // wait that has the descriptor among its wake sources ends then, or at once when
    // that time has passed, as poll() does while input is unread.
    void inputOn(int fd, std::function<double()> nextInputAt) { sources_.inputOn(fd, std::move(nextInputAt)); }
    // Idle polls allowed after the script has run out before ScriptExhausted.
    void setIdleLimit(long polls) { idleLimit_ = polls; }
    bool empty() const { return script_.empty(); }
    long polls() const { return polls_; }
    // Waits taken, and the limit of the last one.
    long waits() const { return waits_; }
    double lastLimit() const { return lastLimit_; }
    // Called with each wait's limit as the wait begins, when the program has drawn
    // what the user sees during it.
    std::function<void(double)> onWait;
    // The wake sources there were during the last wait.
    const std::vector<int>& lastSources() const { return lastSources_; }

    void addWakeSource(int fd) override { sources_.add(fd); }
    void removeWakeSource(int fd) override { sources_.remove(fd); }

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

    std::string waitKey(double seconds) override {
        ++polls_;
        ++waits_;
        lastLimit_ = seconds;
        lastSources_ = sources_.watched();
        if (onWait) onWait(seconds);
        if (keyDue()) return nextKey();
        const double input = sources_.secondsToInput(clock_.elapsed());
        if (script_.empty() && wakes_.empty()) {
            if (++idle_ > idleLimit_) throw ScriptExhausted();
            clock_.advance(std::max(0.0, std::min({seconds, 0.01, input})));
            return "";
        }
        double step = std::min(seconds, input);
        if (!script_.empty()) step = std::min(step, script_.front().when - clock_.elapsed());
        if (!wakes_.empty()) step = std::min(step, wakes_.front() - clock_.elapsed());
        clock_.advance(std::max(step, 0.0));
        while (!wakes_.empty() && wakes_.front() <= clock_.elapsed() + 1e-9) wakes_.erase(wakes_.begin());
        return keyDue() ? nextKey() : "";
    }

private:
    bool keyDue() const { return !script_.empty() && script_.front().when <= clock_.elapsed() + 1e-9; }
    std::string nextKey() {
        std::string k = script_.front().key;
        script_.pop_front();
        idle_ = 0;
        return k;
    }

    struct Event {
        double when;
        std::string key;
    };
    FakeClock& clock_;
    std::deque<Event> script_;
    long idle_ = 0;
    long idleLimit_ = 100000;
    long polls_ = 0;
    long waits_ = 0;
    double lastLimit_ = 0;
    std::vector<double> wakes_;
    FakeWakeSources sources_;
    std::vector<int> lastSources_;
};

}  // namespace zv::test
