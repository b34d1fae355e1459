#pragma once
// The service manager that started the program, if any: it is told when the program
// is ready, that it is still alive, and that it is stopping. With libsystemd at build
// time these are sd_notify messages (READY=1, WATCHDOG=1, STOPPING=1), sent only
// when systemd asked for them (NOTIFY_SOCKET); otherwise they do nothing.
namespace zv {

class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    virtual void ready() = 0;
    virtual void alive() = 0;
    virtual void stopping() = 0;
};

class SystemdManager final : public ServiceManager {
public:
    void ready() override;
    void alive() override;
    void stopping() override;
    // Whether this build talks to systemd at all.
    static bool available();
};

}  // namespace zv
