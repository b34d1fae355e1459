#pragma once
// The watch mode's event sink: one JSON object a line, flushed at once, so that
// journald, a pipe or a script can follow it:
//
//   {"event":"ready","device":"COM1:"}
//   {"event":"ring","rings":2}
//   {"event":"caller","number":"5551234","name":"JOHN DOE"}
//   {"event":"call","date":"01-15-1990","time":"14:22:05","rings":3,"number":"","name":"","call":1,
//    "first_ring":"01-15-1990 14:21:51","ended":"01-15-1990 14:22:05"}
//   {"event":"pager","result":"CONNECT"}                          (or "STOPPED")
//   {"event":"on-call","program":"notify.sh","status":0}       (or "signal":9, "timed_out":true)
//   {"event":"error","code":68,"message":"DEVICE UNAVAILABLE","detail":"..."}
//   {"event":"recovered"}
//   {"event":"stopped"}
//
// Texts are code page 437 inside the program and UTF-8 here (every byte its glyph),
// so a line is valid JSON and valid UTF-8 whatever bytes a caller name holds.
#include <ostream>

#include "notify/event_sink.hpp"

namespace zv {

class JsonEventSink final : public EventSink {
public:
    explicit JsonEventSink(std::ostream& out) : out_(out) {}

    void ready(const std::string& device) override;
    void ring(long tally) override;
    void caller(const std::string& number, const std::string& name) override;
    void call(const CallData& call) override;
    void pager(const std::string& result) override;
    void onCallEnded(const std::string& program, int exitStatus, int signal, bool timedOut) override;
    void error(int code, const std::string& message, const std::string& detail) override;
    void recovered() override;
    void stopped() override;

private:
    std::ostream& out_;
};

}  // namespace zv
