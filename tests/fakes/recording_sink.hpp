#pragma once
#include <string>
#include <vector>

#include "notify/event_sink.hpp"

namespace zv::test {

// Keeps every event as a short line ("ring 2", "pager CONNECT") and the calls whole.
class RecordingSink : public EventSink {
public:
    void ready(const std::string& device) override { lines.push_back("ready " + device); }
    void ring(long tally) override { lines.push_back("ring " + std::to_string(tally)); }
    void caller(const std::string& number, const std::string& name) override {
        lines.push_back("caller " + number + " " + name);
    }
    void call(const CallData& call) override {
        calls.push_back(call);
        lines.push_back("call " + std::to_string(call.rings));
    }
    void pager(const std::string& result) override { lines.push_back("pager " + result); }
    void onCallEnded(const std::string&, int exitStatus, int signal, bool timedOut) override {
        lines.push_back("on-call " + std::to_string(exitStatus) + (signal ? " signal " + std::to_string(signal) : "") +
                        (timedOut ? " timed out" : ""));
    }
    void error(int code, const std::string&, const std::string&) override {
        lines.push_back("error " + std::to_string(code));
    }
    void recovered() override { lines.push_back("recovered"); }
    void stopped() override { lines.push_back("stopped"); }

    std::vector<std::string> lines;
    std::vector<CallData> calls;
};

}  // namespace zv::test
