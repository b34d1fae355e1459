/*
 * Steps from ATH1 through the hold to ATH0, moving on as each line is handed out, so none is given
 * twice.
 */
#include "modem/hang_up_sequence.hpp"

#include <algorithm>

#include "platform/clock/clock.hpp"

namespace zv {

void HangUpSequence::start(double dayClock) {
    step_ = Step::TakeLine;
    tookAt_ = dayClock;
}

std::optional<std::string> HangUpSequence::next(double dayClock) {
    switch (step_) {
    case Step::Idle: return std::nullopt;
    case Step::TakeLine:
        step_ = Step::Holding;
        // Stamped anew: the hold counts from here, however late after start() this comes.
        tookAt_ = dayClock;
        return "ATH1";
    case Step::Holding:
        if (secondsBetween(tookAt_, dayClock) < HoldSeconds) return std::nullopt;
        // active() is already false while the owner still has ATH0 to send.
        step_ = Step::Idle;
        return "ATH0";
    }
    return std::nullopt;
}

double HangUpSequence::secondsToNext(double dayClock) const {
    switch (step_) {
    case Step::Idle: return Never;
    case Step::TakeLine: return 0;
    case Step::Holding: return std::max(0.0, HoldSeconds - secondsBetween(tookAt_, dayClock));
    }
    return Never;
}

}  // namespace zv
