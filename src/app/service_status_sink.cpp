#include "app/service_status_sink.hpp"

#include "base/cp437.hpp"
#include "base/error_messages.hpp"

namespace zv {

void ServiceStatusSink::ready(const std::string& device, const std::string& path) {
    waiting_ = "Waiting for calls on " + cp437ToUtf8(device) + " (" + cp437ToUtf8(path) + ")";
    manager_.status(waiting_);
    next_.ready(device, path);
}

std::string withComPort(const std::string& detail, const PortPathOf& pathOf) {
    if (!pathOf) return detail;
    for (int port = 1; port <= 4; ++port) {
        const std::string path = pathOf(port);
        const std::string name = "COM" + std::to_string(port);
        for (const std::string& start : {path, name}) {
            if (start.empty() || detail.rfind(start + ": ", 0) != 0) continue;
            const std::string shown = path.empty() ? "" : " (" + path + ")";
            return "COM port " + std::to_string(port) + shown + detail.substr(start.size());
        }
    }
    return detail;
}

void ServiceStatusSink::error(int code, const std::string& message, const std::string& detail) {
    const std::string named = withComPort(detail, pathOf_);
    manager_.status(cp437ToUtf8(reportWords(code, message)) + " (error " + std::to_string(code) +
                    "): " + cp437ToUtf8(named));
    next_.error(code, message, named);
}

void ServiceStatusSink::recovered() {
    manager_.status(waiting_);
    next_.recovered();
}

void ServiceStatusSink::stopped() {
    manager_.status("Stopped");
    next_.stopped();
}

}  // namespace zv
