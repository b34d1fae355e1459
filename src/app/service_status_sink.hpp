#pragma once
// The watch mode's events as the service manager's status line (what
// `systemctl status` shows): waiting for calls on which port, or the failure being
// retried. Every event goes on to the sink behind it as it came, but that an
// error of a serial device names its COM port beside the device's path.
#include <functional>
#include <string>

#include "notify/event_sink.hpp"
#include "platform/processes/service_manager.hpp"

namespace zv {

// The device file that COMn stands for ("" where none is known).
using PortPathOf = std::function<std::string(int port)>;

// A failure's detail that begins with a COM port's device ("/dev/ttyUSB0: ...") or
// its name ("COM1: ...") as "COM port 1 (/dev/ttyUSB0): ..."; any other unchanged.
std::string withComPort(const std::string& detail, const PortPathOf& pathOf);

class ServiceStatusSink final : public EventSink {
public:
    ServiceStatusSink(EventSink& next, ServiceManager& manager, PortPathOf pathOf = {})
        : next_(next), manager_(manager), pathOf_(std::move(pathOf)) {}

    void ready(const std::string& device, const std::string& path) override;
    void ring(long tally) override { next_.ring(tally); }
    void caller(const std::string& number, const std::string& name, const std::string& listedName) override {
        next_.caller(number, name, listedName);
    }
    void call(const CallData& call) override { next_.call(call); }
    void pager(DialResult result) override { next_.pager(result); }
    void onCallEnded(const std::string& program, int exitStatus, int signal, bool timedOut) override {
        next_.onCallEnded(program, exitStatus, signal, timedOut);
    }
    void onRingEnded(const std::string& program, int exitStatus, int signal, bool timedOut) override {
        next_.onRingEnded(program, exitStatus, signal, timedOut);
    }
    void error(int code, const std::string& message, const std::string& detail) override;
    void warning(const std::string& message, const std::string& detail) override { next_.warning(message, detail); }
    void recovered() override;
    void stopped() override;

private:
    EventSink& next_;
    ServiceManager& manager_;
    PortPathOf pathOf_;
    std::string waiting_;  // the status while all is well
};

}  // namespace zv
