#pragma once
// The service manager that started the program, if any: it is told when the program
// is ready, that it is still alive, that it is stopping, and what it is doing.
//
// NotifySocketManager speaks systemd's notify protocol itself: each message is one
// datagram of "NAME=value" lines sent to the AF_UNIX socket named by $NOTIFY_SOCKET
// (a path, or "@name" for the abstract namespace). Without NOTIFY_SOCKET nothing is
// sent; WATCHDOG=1 goes out only when the manager asked for it ($WATCHDOG_USEC, for
// this process when $WATCHDOG_PID is set). A message that cannot be sent is dropped:
// the program works the same without a manager.
//
// One socket serves the program's whole run, and no send ever waits: a manager
// that has stopped reading (its socket's queue full) must not hold up the loop
// that watches for calls, nor a stop. Such a message is dropped, and the first
// drop is kept as a notice for the watch mode to tell.
#include <optional>
#include <string>

#include "base/env_lookup.hpp"

namespace zv {

class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    virtual void ready() = 0;
    virtual void alive() = 0;
    virtual void stopping() = 0;
    // A line for `systemctl status` to show; the newest replaces the one before.
    virtual void status(const std::string& text) { (void)text; }
    // Once, after the first message that was dropped because the manager's socket
    // took no more: what happened; empty otherwise.
    virtual std::string takeDropNotice() { return {}; }
};

class NotifySocketManager final : public ServiceManager {
public:
    explicit NotifySocketManager(const EnvLookup& getenv);
    ~NotifySocketManager() override;
    NotifySocketManager(const NotifySocketManager&) = delete;
    NotifySocketManager& operator=(const NotifySocketManager&) = delete;
    void ready() override;
    void alive() override;
    void stopping() override;
    void status(const std::string& text) override;
    std::string takeDropNotice() override;

    // The watchdog time the manager asked for, in seconds; none when it asked for none.
    std::optional<double> watchdogSeconds() const { return watchdog_; }

    // Messages dropped because the socket took no more, since the run began.
    long dropped() const { return dropped_; }

private:
    void send(const std::string& message);

    std::string socket_;  // as $NOTIFY_SOCKET names it; empty: no manager listens
    std::optional<double> watchdog_;
    int fd_ = -1;  // the one socket of the run; -1 without a usable name
    long dropped_ = 0;
    bool noticeTaken_ = false;
};

// The notify socket's name as a socket address: a path as it is, "@name" as "\0name";
// nothing for a name of another kind (a relative path) or one too long for the address.
std::optional<std::string> notifySocketAddress(const std::string& name);

}  // namespace zv
