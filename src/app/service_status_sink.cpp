/*
 * Puts watch events into the service manager's status as UTF-8, then passes them on with their
 * arguments unconverted. The waiting text is kept by ready(), so that recovered() can show it
 * again after error() has replaced it.
 */
#include "app/service_status_sink.hpp"

#include "platform/cp437.hpp"

namespace zv {

void ServiceStatusSink::ready(const std::string& device, const std::string& path) {
    waiting_ = "Waiting for calls on " + cp437ToUtf8(device) + " (" + cp437ToUtf8(path) + ")";
    manager_.status(waiting_);
    next_.ready(device, path);
}

void ServiceStatusSink::error(int code, const std::string& message, const std::string& detail) {
    manager_.status(cp437ToUtf8(message) + " (error " + std::to_string(code) + "): " + cp437ToUtf8(detail));
    next_.error(code, message, detail);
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
