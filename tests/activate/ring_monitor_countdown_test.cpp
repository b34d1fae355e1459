// The countdown before the pager call, with waits that end only on one phase of the
// second, as a timer that fires on whole seconds, or on x.3, x.5 or x.6, would: each
// value shows, for about a second, from the call wait (or one less) down to 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "activate/ring_fixture.hpp"
#include "activate/ring_monitor.hpp"

namespace zv {
namespace {

using test::RingClock;
using test::trimmed;

// A keyboard without keys whose every wait ends at the first moment, not before its
// limit, at which the clock reads `phase` past a whole second. It notes row 1 as each
// wait begins (the program has drawn what the user sees during it), and holds ESC
// once the pager call is over and waiting has resumed.
class PhaseTimer final : public Keyboard {
public:
    PhaseTimer(test::FakeClock& clock, const TextScreen& screen, double phase)
        : clock_(clock), screen_(screen), phase_(phase) {}
    std::string poll() override { return waitKey(0); }
    std::string waitKey(double seconds) override {
        const std::string row1 = trimmed(screen_.rowText(1));
        if (seen.empty() || seen.back().second != row1) seen.emplace_back(clock_.elapsed(), row1);
        if (row1.starts_with("CALLING PAGER NUMBER")) paged = true;
        if (paged && row1.starts_with("WAITING FOR INCOMING CALL")) return "\x1b";
        if (++waits > 100000) throw test::ScriptExhausted();
        const double target = clock_.elapsed() + std::max(seconds, 0.01);
        double at = std::floor(target - phase_) + phase_;
        if (at < target - 1e-9) at += 1;
        clock_.advance(at - clock_.elapsed());
        return "";
    }
    std::vector<std::pair<double, std::string>> seen;  // when row 1 first read so, and what
    bool paged = false;
    long waits = 0;

private:
    test::FakeClock& clock_;
    const TextScreen& screen_;
    double phase_;
};

TEST(RingMonitorCountdown, EveryValueShowsForAboutASecondWhateverPhaseTheWaitsEndOn) {
    for (const double phase : {0.0, 0.3, 0.5, 0.6}) {
        for (const long callWait : {5L, 1L}) {
            SCOPED_TRACE("waits end on x." + std::to_string(static_cast<int>(phase * 10)) + ", call wait " +
                         std::to_string(callWait));
            test::RingProgram p;
            PhaseTimer timer(p.clock, p.screen, phase);
            Services sys{p.screen, timer, p.clock, p.files, p.serial, p.trap};
            DerivedSettings derived;
            derived.comPort = 1;
            derived.comDevice = "COM1:";
            derived.initString = "ATV0";
            derived.ringCount = 0;  // a call a little over 7 s into waiting, without a ring
            derived.callWait = static_cast<std::int16_t>(callWait);
            derived.dialCommand = "ATDT5551234";
            double countdownOver = -1;  // when the pager call's reset went out
            p.serial.onLine = [&](const std::string& line) {
                if (line.rfind("AT", 0) == 0) p.serial.reply("0\r", 0.05);
                if (line.rfind("ATD", 0) == 0) p.serial.reply("1\r", 0.5);
                if (countdownOver < 0 && line.rfind("ATZ0", 0) == 0 && !timer.seen.empty() &&
                    timer.seen.back().second.starts_with("CALLING PAGER IN"))
                    countdownOver = p.clock.elapsed();
            };
            CallList calls;
            ringMonitor(sys, derived, calls);

            std::vector<long> values;
            std::vector<double> from;
            for (const auto& [at, row] : timer.seen)
                if (row.starts_with("CALLING PAGER IN ")) {
                    values.push_back(std::stol(row.substr(17)));
                    from.push_back(at);
                }
            ASSERT_FALSE(values.empty());
            ASSERT_GT(countdownOver, 0);
            from.push_back(countdownOver);
            EXPECT_TRUE(values.front() == callWait || values.front() == callWait - 1) << values.front();
            for (std::size_t i = 0; i < values.size(); ++i) {
                EXPECT_EQ(values[i], values.front() - static_cast<long>(i)) << "value " << i;
                if (i > 0) {
                    EXPECT_NEAR(from[i + 1] - from[i], 1.0, 0.02) << "value " << values[i] << " shows";
                }
            }
            EXPECT_EQ(values.back(), 0);
        }
    }
}

}  // namespace
}  // namespace zv
