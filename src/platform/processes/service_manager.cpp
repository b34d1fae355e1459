#include "platform/processes/service_manager.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zv {
namespace {

// WATCHDOG_USEC for this process, in seconds.
std::optional<double> watchdogFrom(const EnvLookup& getenv) {
    const char* usec = getenv("WATCHDOG_USEC");
    if (!usec || !*usec) return std::nullopt;
    // A watchdog meant for another process (one that started us, say) is not ours.
    if (const char* pid = getenv("WATCHDOG_PID"); pid && *pid) {
        char* end = nullptr;
        const long owner = std::strtol(pid, &end, 10);
        if (*end != '\0' || owner != static_cast<long>(::getpid())) return std::nullopt;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(usec, &end, 10);
    if (*end != '\0' || value == 0) return std::nullopt;
    return static_cast<double>(value) / 1e6;
}

}  // namespace

std::optional<std::string> notifySocketAddress(const std::string& name) {
    if (name.size() < 2 || (name[0] != '/' && name[0] != '@')) return std::nullopt;
    if (name.size() > sizeof(sockaddr_un::sun_path)) return std::nullopt;
    std::string address = name;
    if (address[0] == '@') address[0] = '\0';
    return address;
}

NotifySocketManager::NotifySocketManager(const EnvLookup& getenv) : watchdog_(watchdogFrom(getenv)) {
    if (const char* name = getenv("NOTIFY_SOCKET")) socket_ = name;
    // Non-blocking, so that a send to a full queue fails at once instead of waiting
    // for a reader that may never come.
    if (!socket_.empty() && notifySocketAddress(socket_))
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

NotifySocketManager::~NotifySocketManager() {
    if (fd_ >= 0) ::close(fd_);
}

void NotifySocketManager::ready() { send("READY=1"); }

void NotifySocketManager::alive() {
    if (watchdog_) send("WATCHDOG=1");
}

void NotifySocketManager::stopping() { send("STOPPING=1"); }

void NotifySocketManager::status(const std::string& text) {
    // One line: a line break would start another assignment of the message.
    std::string line = text;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    send("STATUS=" + line);
}

std::string NotifySocketManager::takeDropNotice() {
    if (dropped_ == 0 || noticeTaken_) return {};
    noticeTaken_ = true;
    return "the service manager's notify socket " + socket_ +
           " takes no more messages; they are dropped until it reads again";
}

void NotifySocketManager::send(const std::string& message) {
    if (fd_ < 0) return;
    const std::optional<std::string> address = notifySocketAddress(socket_);
    if (!address) return;
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    std::memcpy(to.sun_path, address->data(), address->size());
    // An abstract name is as long as it is, a path ends at its terminating zero.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address->size() + ((*address)[0] == '\0' ? 0 : 1));
    if (length > sizeof to) return;
    // The manager reads the sender's credentials, which the kernel adds to each
    // datagram for a receiver that asks for them. The address is given with every
    // message, so a manager that makes its socket anew (a re-executed systemd) is
    // still reached.
    const auto* peer = reinterpret_cast<const sockaddr*>(&to);
    for (;;) {
        if (::sendto(fd_, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT, peer, length) >= 0) return;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) ++dropped_;
        return;
    }
}

}  // namespace zv
