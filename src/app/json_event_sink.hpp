#pragma once
// The watch mode's event sink: one JSON object a line, flushed at once, so that
// journald, a pipe or a script can follow it:
//
//   {"event":"ready","device":"COM1:"}
//   {"event":"ring","rings":2}
//   {"event":"call","date":"01-15-1990","time":"14:22:05","rings":3,"number":"","name":"",
//    "listed_name":"","call":1}
//   {"event":"pager","result":"CONNECT"}
//   {"event":"on-call","program":"notify.sh","status":0}       (or "signal":9, "timed_out":true)
//   {"event":"on-ring","program":"push.sh","status":0}         (the same for the on-ring program)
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
    void call(const CallData& call) override;
    void pager(const std::string& result) override;
    void onCallEnded(const std::string& program, int exitStatus, int signal, bool timedOut) override;
    void onRingEnded(const std::string& program, int exitStatus, int signal, bool timedOut) override;
    void error(int code, const std::string& message, const std::string& detail) override;
    void recovered() override;
    void stopped() override;

private:
    std::ostream& out_;
};

}  // namespace zv
