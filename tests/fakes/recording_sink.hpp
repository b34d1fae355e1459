#pragma once
#include <string>
#include <variant>
#include <vector>

#include "base/overloaded.hpp"
#include "fakes/fake_clock.hpp"
#include "notify/event_sink.hpp"

namespace zv::test {

// Keeps every event as a short line ("ring 2", "pager CONNECT") and the calls whole;
// with a clock, also when each line came.
class RecordingSink : public EventSink {
public:
    void tell(const Event& event) override {
        std::visit(
            Overloaded{[&](const ReadyEvent& ready) {
                           add("ready " + ready.device);
                           readyPath = ready.path;
                       },
                       [&](const RingEvent& ring) { add("ring " + std::to_string(ring.tally)); },
                       // "caller NUMBER NAME", and " = LISTED" when the DIALER list names the number.
                       [&](const CallerEvent& caller) {
                           add("caller " + caller.number + " " + caller.name +
                               (caller.listedName.empty() ? "" : " = " + caller.listedName));
                       },
                       [&](const CallEvent& call) {
                           calls.push_back(call.call);
                           add("call " + std::to_string(call.call.rings));
                       },
                       [&](const PagerEvent& pager) { add("pager " + std::string(resultText(pager.result))); },
                       [&](const OnCallEndedEvent& ended) { add("on-call " + endText(ended)); },
                       [&](const OnRingEndedEvent& ended) { add("on-ring " + endText(ended)); },
                       [&](const ErrorEvent& error) { add("error " + std::to_string(error.code)); },
                       [&](const WarningEvent& warning) {
                           add("warning " + warning.message);
                           warnings.push_back(warning.detail);
                       },
                       [&](const RecoveredEvent&) { add("recovered"); }, [&](const StoppedEvent&) { add("stopped"); }},
            event);
    }

    // When the first line that begins with `start` came (-1: none).
    double timeOf(const std::string& start) const {
        for (std::size_t i = 0; i < lines.size() && i < at.size(); ++i)
            if (lines[i].rfind(start, 0) == 0) return at[i];
        return -1;
    }

    std::vector<std::string> lines;
    std::vector<CallData> calls;
    std::string readyPath;
    std::vector<std::string> warnings;  // the details
    FakeClock* clock = nullptr;
    std::vector<double> at;  // fake clock seconds of each line, with a clock

private:
    // "0", or "-1 signal 9", and " timed out" when it was killed for its time.
    static std::string endText(const ProgramEnd& ended) {
        return std::to_string(ended.exitStatus) + (ended.signal ? " signal " + std::to_string(ended.signal) : "") +
               (ended.timedOut ? " timed out" : "");
    }
    void add(std::string line) {
        lines.push_back(std::move(line));
        if (clock) at.push_back(clock->elapsed());
    }
};

}  // namespace zv::test
