/*
 * Turns events into a status line and passes them on to the next sink. An error is rewritten
 * first, so that the status line and the next sink work from the same detail. The waiting line is
 * remembered from the ready event, so that a recovery can bring it back after an error has
 * replaced it.
 */
#include "app/service_status_sink.hpp"

#include "base/cp437.hpp"
#include "base/error_messages.hpp"
#include "base/overloaded.hpp"

namespace zv {

std::string withComPort(const std::string& detail, const PortPathOf& pathOf) {
    if (!pathOf) return detail;
    for (int port = 1; port <= 4; ++port) {
        const std::string path = pathOf(port);
        const std::string name = "COM" + std::to_string(port);
        for (const std::string& start : {path, name}) {
            // The colon and space are part of the match, so /dev/ttyS1 does not claim a detail
            // about /dev/ttyS10. A port without a path is tried by its name alone.
            if (start.empty() || detail.rfind(start + ": ", 0) != 0) continue;
            const std::string shown = path.empty() ? "" : " (" + path + ")";
            // The rest keeps its colon: with no path known for port 2, "COM2: busy" becomes "COM
            // port 2: busy".
            return "COM port " + std::to_string(port) + shown + detail.substr(start.size());
        }
    }
    return detail;
}

void ServiceStatusSink::tell(const Event& event) {
    // An error is shown and goes on with its COM port named; every other event as it came.
    if (const auto* error = std::get_if<ErrorEvent>(&event)) {
        const Event named = ErrorEvent{error->code, error->message, withComPort(error->detail, pathOf_)};
        show(named);
        next_.tell(named);
        return;
    }
    show(event);
    next_.tell(event);
}

// Events with no handler of their own fall to the empty generic lambda and leave the status line
// alone.
void ServiceStatusSink::show(const Event& event) {
    std::visit(Overloaded{[&](const ReadyEvent& ready) {
                              waiting_ = "Waiting for calls on " + cp437ToUtf8(ready.device) + " (" +
                                         cp437ToUtf8(ready.path) + ")";
                              manager_.status(waiting_);
                          },
                          [&](const ErrorEvent& error) {
                              manager_.status(cp437ToUtf8(reportWords(error.code, error.message)) + " (error " +
                                              std::to_string(error.code) + "): " + cp437ToUtf8(error.detail));
                          },
                          [&](const RecoveredEvent&) { manager_.status(waiting_); },
                          [&](const StoppedEvent&) { manager_.status("Stopped"); }, [](const auto&) {}},
               event);
}

}  // namespace zv
