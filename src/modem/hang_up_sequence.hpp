#pragma once
// Hanging up on a caller the user never wants: the modem takes the line (ATH1), so
// the caller hears it picked up, holds it HoldSeconds and drops it again (ATH0),
// before the answering machine answers.
//
// How this works: pure code on readings of DayClock, like the modem's preparation.
// The owner calls start() when a blocked caller is known, sends each line next()
// gives (the serial layer adds the carriage return) and waits at most
// secondsToNext() before it asks again; the sequence is over once done(). The
// modem's answers are not waited for: a modem that refuses ATH1 has left the line
// alone, and ATH0 on a line that was never taken does no harm.
#include <optional>
#include <string>

#include "platform/clock/clock.hpp"

namespace zv {

class HangUpSequence {
public:
    static constexpr double HoldSeconds = 1.5;
    static constexpr double Never = SecondsPerDay;

    // Begins the sequence at this reading; ATH1 is next.
    void start(double dayClock);
    // The line to send now, or none.
    std::optional<std::string> next(double dayClock);
    bool active() const { return step_ != Step::Idle; }
    // Seconds from this reading until next() has something to send.
    double secondsToNext(double dayClock) const;

private:
    enum class Step { Idle, TakeLine, Holding };
    Step step_ = Step::Idle;
    double tookAt_ = 0;
};

}  // namespace zv
