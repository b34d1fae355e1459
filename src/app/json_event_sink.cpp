#include "app/json_event_sink.hpp"

#include <nlohmann/json.hpp>

#include "base/cp437.hpp"
#include "base/error_messages.hpp"
#include "base/overloaded.hpp"

namespace zv {
namespace {

using Json = nlohmann::ordered_json;

Json event(const char* name) { return Json{{"event", name}}; }

std::string text(const std::string& cp437) { return cp437ToUtf8(cp437); }

// Who called: the caller ID's number and name and the DIALER list's name for the
// number, each "" when unknown.
void putCaller(Json& line, const std::string& number, const std::string& name, const std::string& listedName) {
    line["number"] = text(number);
    line["name"] = text(name);
    line["listed_name"] = text(listedName);
}

// The end of a program started for a call, as the event `name`.
Json programEnded(const char* name, const ProgramEnd& ended) {
    Json line = event(name);
    line["program"] = text(ended.program);
    if (ended.signal != 0)
        line["signal"] = ended.signal;
    else
        line["status"] = ended.exitStatus;
    if (ended.timedOut) line["timed_out"] = true;
    return line;
}

// An error's words: the error table's, never a bare "ERROR # 53".
std::string words(const ErrorEvent& error) { return text(reportWords(error.code, error.message)); }

// Each event's JSON object.

Json jsonLine(const ReadyEvent& ready) {
    Json line = event("ready");
    line["device"] = text(ready.device);
    line["path"] = text(ready.path);
    return line;
}

Json jsonLine(const RingEvent& ring) {
    Json line = event("ring");
    line["rings"] = ring.tally;
    return line;
}

Json jsonLine(const CallerEvent& caller) {
    Json line = event("caller");
    putCaller(line, caller.number, caller.name, caller.listedName);
    return line;
}

Json jsonLine(const CallEvent& told) {
    const CallData& call = told.call;
    Json line = event("call");
    line["date"] = call.date;
    line["time"] = call.time;
    line["rings"] = call.rings;
    putCaller(line, call.number, call.name, call.listedName);
    line["call"] = call.callNumber;
    // Which moment is which: the first ring heard, and the call judged over (the
    // moment date and time give, as the call's record does).
    line["first_ring"] = call.firstRingDate + " " + call.firstRingTime;
    line["ended"] = call.date + " " + call.time;
    // Whom the pager is called for: a call the rules leave out says why.
    line["paged"] = call.paged;
    if (!call.paged) line["not_paged"] = call.notPaged;
    line["hung_up"] = call.hungUp;
    return line;
}

Json jsonLine(const PagerEvent& pager) {
    Json line = event("pager");
    line["result"] = text(std::string(resultText(pager.result)));
    return line;
}

Json jsonLine(const OnCallEndedEvent& ended) { return programEnded("on-call", ended); }
Json jsonLine(const OnRingEndedEvent& ended) { return programEnded("on-ring", ended); }

Json jsonLine(const ErrorEvent& error) {
    Json line = event("error");
    line["code"] = error.code;
    line["message"] = words(error);
    line["detail"] = text(error.detail);
    return line;
}

Json jsonLine(const WarningEvent& warning) {
    Json line = event("warning");
    line["message"] = text(warning.message);
    line["detail"] = text(warning.detail);
    return line;
}

Json jsonLine(const RecoveredEvent&) { return event("recovered"); }
Json jsonLine(const StoppedEvent&) { return event("stopped"); }

// The syslog priorities journald reads from the start of a line.
constexpr const char* ErrorLevel = "<3>";
constexpr const char* WarningLevel = "<4>";
constexpr const char* NoticeLevel = "<5>";

}  // namespace

void JsonEventSink::writeLine(const Json& line) {
    if (toldNotWritten_) return;
    // The texts are UTF-8 already; replace guards a line against any byte that is not.
    out_ << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    out_.flush();
    if (out_) return;
    // Told once; from now on the events go nowhere, and everything else goes on.
    toldNotWritten_ = true;
    const std::string why = whyNotWritten_ ? whyNotWritten_() : "";
    journalLine(ErrorLevel, "standard output: the events cannot be written there" +
                                (why.empty() ? "" : " (" + why + ")") +
                                "; calls are still logged, handed to the on-call program and paged");
}

void JsonEventSink::journalLine(const char* level, const std::string& utf8) {
    if (priorities_) journal_ << level;
    journal_ << utf8 << '\n';
    journal_.flush();
}

void JsonEventSink::tell(const Event& told) {
    writeLine(std::visit([](const auto& one) { return jsonLine(one); }, told));
    // Errors, warnings and recoveries also as a line for whoever reads the journal.
    std::visit(Overloaded{[&](const ErrorEvent& error) {
                              journalLine(ErrorLevel, words(error) + " (error " + std::to_string(error.code) +
                                                          "): " + text(error.detail));
                          },
                          [&](const WarningEvent& warning) {
                              journalLine(WarningLevel, text(warning.message) + ": " + text(warning.detail));
                          },
                          [&](const RecoveredEvent&) { journalLine(NoticeLevel, "recovered: working again"); },
                          [](const auto&) {}},
               told);
}

}  // namespace zv
