#include "app/json_event_sink.hpp"

#include <nlohmann/json.hpp>

#include "base/cp437.hpp"
#include "base/error_messages.hpp"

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
Json programEnded(const char* name, const std::string& program, int exitStatus, int signal, bool timedOut) {
    Json line = event(name);
    line["program"] = text(program);
    if (signal != 0)
        line["signal"] = signal;
    else
        line["status"] = exitStatus;
    if (timedOut) line["timed_out"] = true;
    return line;
}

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

void JsonEventSink::ready(const std::string& device, const std::string& path) {
    Json line = event("ready");
    line["device"] = text(device);
    line["path"] = text(path);
    writeLine(line);
}

void JsonEventSink::ring(long tally) {
    Json line = event("ring");
    line["rings"] = tally;
    writeLine(line);
}

void JsonEventSink::caller(const std::string& number, const std::string& name, const std::string& listedName) {
    Json line = event("caller");
    putCaller(line, number, name, listedName);
    writeLine(line);
}

void JsonEventSink::call(const CallData& call) {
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
    writeLine(line);
}

void JsonEventSink::pager(DialResult result) {
    Json line = event("pager");
    line["result"] = text(std::string(resultText(result)));
    writeLine(line);
}

void JsonEventSink::onCallEnded(const std::string& program, int exitStatus, int signal, bool timedOut) {
    writeLine(programEnded("on-call", program, exitStatus, signal, timedOut));
}

void JsonEventSink::onRingEnded(const std::string& program, int exitStatus, int signal, bool timedOut) {
    writeLine(programEnded("on-ring", program, exitStatus, signal, timedOut));
}

void JsonEventSink::error(int code, const std::string& message, const std::string& detail) {
    Json line = event("error");
    line["code"] = code;
    const std::string words = text(reportWords(code, message));
    line["message"] = words;
    line["detail"] = text(detail);
    writeLine(line);
    journalLine(ErrorLevel, words + " (error " + std::to_string(code) + "): " + text(detail));
}

void JsonEventSink::warning(const std::string& message, const std::string& detail) {
    Json line = event("warning");
    line["message"] = text(message);
    line["detail"] = text(detail);
    writeLine(line);
    journalLine(WarningLevel, text(message) + ": " + text(detail));
}

void JsonEventSink::recovered() {
    writeLine(event("recovered"));
    journalLine(NoticeLevel, "recovered: working again");
}
void JsonEventSink::stopped() { writeLine(event("stopped")); }

}  // namespace zv
