#pragma once
// The watch mode's event sink: one JSON object a line, flushed at once, so that
// journald, a pipe or a script can follow it:
//
//   {"event":"ready","device":"COM1:","path":"/dev/ttyUSB0"}
//   {"event":"ring","rings":2}
//   {"event":"caller","number":"5551234","name":"JOHN DOE","listed_name":""}
//   {"event":"call","date":"01-15-1990","time":"14:22:05","rings":3,"number":"","name":"",
//    "listed_name":"","call":1,"first_ring":"01-15-1990 14:21:51","ended":"01-15-1990 14:22:05",
//    "paged":true,"hung_up":false}              (or "paged":false,"not_paged":"blocked")
//   {"event":"pager","result":"CONNECT"}                          (or "STOPPED")
//   {"event":"on-call","program":"notify.sh","status":0}       (or "signal":9, "timed_out":true)
//   {"event":"on-ring","program":"push.sh","status":0}         (the same for the on-ring program)
//   {"event":"error","code":68,"message":"DEVICE UNAVAILABLE","detail":"..."}
//   {"event":"warning","message":"NO LOCK FILE","detail":"..."}
//   {"event":"recovered"}
//   {"event":"stopped"}
//
// Texts are code page 437 inside the program and UTF-8 here (every byte its glyph),
// so a line is valid JSON and valid UTF-8 whatever bytes a caller name holds.
//
// Errors, warnings and recoveries also go to a second stream (standard error) as
// one line each; where that stream is the journal, behind a syslog priority, which
// journald files at that level:
//
//   <3>DEVICE UNAVAILABLE (error 68): ...
//   <4>NO LOCK FILE: ...
//   <5>recovered: working again
//
// An error's words are the error table's, never a bare "ERROR # 53" (FILE NOT
// FOUND (error 53): CALLS.LOG: No such file or directory). When the events can no
// longer be written (a closed pipe, a full disk), that is told once on the second
// stream and the sink goes on: the calls are still logged, handed on and paged.
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "notify/event_sink.hpp"

namespace zv {

class JsonEventSink final : public EventSink {
public:
    // withPriorities: the second stream is the journal, which reads the <N> prefixes.
    // whyNotWritten, when given, says why `out` failed (the system's reason).
    JsonEventSink(std::ostream& out, std::ostream& journal, bool withPriorities = true,
                  std::function<std::string()> whyNotWritten = {})
        : out_(out), journal_(journal), priorities_(withPriorities), whyNotWritten_(std::move(whyNotWritten)) {}

    void tell(const Event& told) override;

private:
    void writeLine(const nlohmann::ordered_json& line);
    void journalLine(const char* level, const std::string& utf8);

    std::ostream& out_;
    std::ostream& journal_;
    bool priorities_;
    std::function<std::string()> whyNotWritten_;
    bool toldNotWritten_ = false;
};

}  // namespace zv
