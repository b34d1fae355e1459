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

    void tell(const Event& event) override;

private:
    // The status line the event leaves, where it changes it.
    void show(const Event& event);

    EventSink& next_;
    ServiceManager& manager_;
    PortPathOf pathOf_;
    std::string waiting_;  // the status while all is well
};

}  // namespace zv
