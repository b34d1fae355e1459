#include "platform/service_manager.hpp"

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

void NotifySocketManager::send(const std::string& message) const {
    if (socket_.empty()) return;
    const std::optional<std::string> address = notifySocketAddress(socket_);
    if (!address) return;
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    std::memcpy(to.sun_path, address->data(), address->size());
    // An abstract name is as long as it is, a path ends at its terminating zero.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address->size() + ((*address)[0] == '\0' ? 0 : 1));
    if (length > sizeof to) return;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // The manager reads the sender's credentials, which the kernel adds to each
    // datagram for a receiver that asks for them.
    while (::sendto(fd, message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), length) <
               0 &&
           errno == EINTR) {
    }
    ::close(fd);
}

}  // namespace zv
