#pragma once
// The modem made ready to report calls: reset (ATZ0), the user's initialization
// string (caller ID, result words or numbers), then ATS0=0, so that a modem whose
// stored profile answers calls never takes one before the answering machine.
//
// How this works: pure code, fed with the modem's bytes and readings of DayClock.
// Each command is over when the modem gives its result code, OK or ERROR, as a
// number ("0", "4") or a word, on a line of its own; a modem that says nothing has
// the pager call's pauses as the longest it is waited for (1 s after ATZ0, 4 s after
// the initialization string, 1 s after ATS0=0, each from the stamp of its sending).
// The owner sends what next() gives (the serial layer adds one carriage return),
// hands every byte the modem sends to received(), and waits at most secondsToNext()
// before it asks again. The bytes sent are those of the pager call's preparation:
// ATZ0 and the initialization string each with a second carriage return.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "modem/reply_lines.hpp"
#include "platform/clock/clock.hpp"

namespace zv {

class ModemPreparation {
public:
    static constexpr double Never = SecondsPerDay;

    explicit ModemPreparation(std::string initString) : initString_(std::move(initString)) {}

    // The line to send now, or none: the command before still awaits its result, or
    // the preparation is over.
    std::optional<std::string> next(double dayClock);
    // What the modem sent, split anywhere.
    void received(std::string_view bytes);
    // True once next() has found ATS0=0 answered or its time over.
    bool done() const { return step_ >= Steps; }
    // Seconds from this reading until next() has something to send (0: now).
    double secondsToNext(double dayClock) const;

private:
    static constexpr int Steps = 3;
    // The line of a step and the longest it waits for its result.
    std::string line(int step) const;
    static double limit(int step);

    std::string initString_;
    int step_ = -1;  // the command in flight; -1 before the first
    std::int32_t sentAt_ = 0;
    bool answered_ = false;
    ReplyLines lines_;  // the reply, cut into lines
};

}  // namespace zv
