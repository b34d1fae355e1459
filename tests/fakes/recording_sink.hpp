#pragma once
#include <string>
#include <vector>

#include "notify/event_sink.hpp"

namespace zv::test {

// Keeps every event as a short line ("ring 2", "pager CONNECT") and the calls whole.
class RecordingSink : public EventSink {
public:
    void ready(const std::string& device, const std::string& path) override {
        lines.push_back("ready " + device);
        readyPath = path;
    }
    void ring(long tally) override { lines.push_back("ring " + std::to_string(tally)); }
    void call(const CallData& call) override {
        calls.push_back(call);
        lines.push_back("call " + std::to_string(call.rings));
    }
    void pager(const std::string& result) override { lines.push_back("pager " + result); }
    void onCallEnded(const std::string&, int exitStatus, int signal, bool timedOut) override {
        lines.push_back("on-call " + std::to_string(exitStatus) + (signal ? " signal " + std::to_string(signal) : "") +
                        (timedOut ? " timed out" : ""));
    }
    void onRingEnded(const std::string&, int exitStatus, int signal, bool timedOut) override {
        lines.push_back("on-ring " + std::to_string(exitStatus) + (signal ? " signal " + std::to_string(signal) : "") +
                        (timedOut ? " timed out" : ""));
    }
    void error(int code, const std::string&, const std::string&) override {
        lines.push_back("error " + std::to_string(code));
    }
    void warning(const std::string& message, const std::string& detail) override {
        lines.push_back("warning " + message);
        warnings.push_back(detail);
    }
    void recovered() override { lines.push_back("recovered"); }
    void stopped() override { lines.push_back("stopped"); }

    std::vector<std::string> lines;
    std::vector<CallData> calls;
    std::string readyPath;
    std::vector<std::string> warnings;  // the details
};

}  // namespace zv::test
