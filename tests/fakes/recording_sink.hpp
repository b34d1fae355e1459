#pragma once
#include <string>
#include <vector>

#include "fakes/fake_clock.hpp"
#include "notify/event_sink.hpp"

namespace zv::test {

// Keeps every event as a short line ("ring 2", "pager CONNECT") and the calls whole;
// with a clock, also when each line came.
class RecordingSink : public EventSink {
public:
    void ready(const std::string& device, const std::string& path) override {
        add("ready " + device);
        readyPath = path;
    }
    void ring(long tally) override { add("ring " + std::to_string(tally)); }
    // "caller NUMBER NAME", and " = LISTED" when the DIALER list names the number.
    void caller(const std::string& number, const std::string& name, const std::string& listedName) override {
        add("caller " + number + " " + name + (listedName.empty() ? "" : " = " + listedName));
    }
    void call(const CallData& call) override {
        calls.push_back(call);
        add("call " + std::to_string(call.rings));
    }
    void pager(DialResult result) override { add("pager " + std::string(resultText(result))); }
    void onCallEnded(const std::string&, int exitStatus, int signal, bool timedOut) override {
        add("on-call " + std::to_string(exitStatus) + (signal ? " signal " + std::to_string(signal) : "") +
            (timedOut ? " timed out" : ""));
    }
    void onRingEnded(const std::string&, int exitStatus, int signal, bool timedOut) override {
        add("on-ring " + std::to_string(exitStatus) + (signal ? " signal " + std::to_string(signal) : "") +
            (timedOut ? " timed out" : ""));
    }
    void error(int code, const std::string&, const std::string&) override { add("error " + std::to_string(code)); }
    void recovered() override { add("recovered"); }
    void stopped() override { add("stopped"); }

    // When the first line that begins with `start` came (-1: none).
    double timeOf(const std::string& start) const {
        for (std::size_t i = 0; i < lines.size() && i < at.size(); ++i)
            if (lines[i].rfind(start, 0) == 0) return at[i];
        return -1;
    }
    void warning(const std::string& message, const std::string& detail) override {
        add("warning " + message);
        warnings.push_back(detail);
    }

    std::vector<std::string> lines;
    std::vector<CallData> calls;
    std::string readyPath;
    std::vector<std::string> warnings;  // the details
    FakeClock* clock = nullptr;
    std::vector<double> at;  // fake clock seconds of each line, with a clock

private:
    void add(std::string line) {
        lines.push_back(std::move(line));
        if (clock) at.push_back(clock->elapsed());
    }
};

}  // namespace zv::test
