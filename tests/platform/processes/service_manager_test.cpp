// The notify protocol against a socket the test makes, as systemd makes one for a
// Type=notify service: a datagram socket at a path or in the abstract namespace.
#include "platform/processes/service_manager.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "fakes/temp_folder.hpp"

namespace zv {
namespace {

// A datagram socket bound to an address: a path, or "@name" for the abstract namespace.
class NotifyListener {
public:
    explicit NotifyListener(const std::string& name) : name_(name) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::string address = name;
        if (address[0] == '@') address[0] = '\0';
        std::memcpy(at.sun_path, address.data(), address.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&at), length) == 0;
    }
    ~NotifyListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    NotifyListener(const NotifyListener&) = delete;
    NotifyListener& operator=(const NotifyListener&) = delete;

    bool bound() const { return bound_; }
    // The datagrams that have come, each whole.
    std::vector<std::string> received() {
        std::vector<std::string> messages;
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT)) >= 0;)
            messages.emplace_back(buf, static_cast<std::size_t>(n));
        return messages;
    }

private:
    std::string name_;
    int fd_ = -1;
    bool bound_ = false;
};

using Env = std::map<std::string, std::string>;

EnvLookup lookupIn(const Env& env) {
    return [&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
}

using Messages = std::vector<std::string>;

// Each of the four messages reaches a socket at a path and one in the abstract
// namespace, one datagram each, in the order sent.
TEST(NotifySocketManager, EachMessageIsOneDatagramToThePathOrAbstractSocket) {
    test::TempFolder folder("zv-notify-");
    const std::string abstractName = "@zadovazi-notify-test-" + std::to_string(::getpid());
    for (const std::string& name : {(folder / "notify").string(), abstractName}) {
        SCOPED_TRACE(name);
        NotifyListener listener(name);
        ASSERT_TRUE(listener.bound()) << std::strerror(errno);
        const Env env{{"NOTIFY_SOCKET", name}, {"WATCHDOG_USEC", "60000000"}};
        NotifySocketManager manager(lookupIn(env));
        manager.ready();
        manager.alive();
        manager.status("Waiting for calls on COM1: (/dev/ttyUSB0)");
        manager.stopping();
        EXPECT_EQ(listener.received(), (Messages{"READY=1", "WATCHDOG=1",
                                                 "STATUS=Waiting for calls on COM1: (/dev/ttyUSB0)", "STOPPING=1"}));
    }
}

// The watchdog is fed only when the manager asked for it, for this process.
TEST(NotifySocketManager, TheWatchdogIsFedOnlyWhenAskedForThisProcess) {
    test::TempFolder folder("zv-notify-");
    const std::string socket = (folder / "notify").string();
    const std::string ours = std::to_string(::getpid());
    struct Case {
        const char* what;
        Env watchdog;
        std::optional<double> seconds;
    } cases[] = {
        {"no watchdog asked for", {}, std::nullopt},
        {"a watchdog of 60 s", {{"WATCHDOG_USEC", "60000000"}}, 60},
        {"one for this process", {{"WATCHDOG_USEC", "20000000"}, {"WATCHDOG_PID", ours}}, 20},
        {"one for another process", {{"WATCHDOG_USEC", "60000000"}, {"WATCHDOG_PID", "1"}}, std::nullopt},
        {"a watchdog time of 0", {{"WATCHDOG_USEC", "0"}}, std::nullopt},
        {"a time that is no number", {{"WATCHDOG_USEC", "60s"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotifyListener listener(socket);
        ASSERT_TRUE(listener.bound());
        Env env = c.watchdog;
        env["NOTIFY_SOCKET"] = socket;
        NotifySocketManager manager(lookupIn(env));
        EXPECT_EQ(manager.watchdogSeconds(), c.seconds);
        manager.alive();
        EXPECT_EQ(listener.received(), c.seconds ? Messages{"WATCHDOG=1"} : Messages{});
        std::filesystem::remove(socket);
    }
}

// A status is one assignment: a line break in the text cannot add another.
TEST(NotifySocketManager, AStatusStaysOneLine) {
    test::TempFolder folder("zv-notify-");
    const std::string socket = (folder / "notify").string();
    NotifyListener listener(socket);
    ASSERT_TRUE(listener.bound());
    const Env env{{"NOTIFY_SOCKET", socket}};
    NotifySocketManager manager(lookupIn(env));
    manager.status("DEVICE UNAVAILABLE\nREADY=1\r\t");
    EXPECT_EQ(listener.received(), Messages{"STATUS=DEVICE UNAVAILABLE READY=1  "});
}

// Without a manager, or with a socket name the protocol does not know, nothing is
// sent and nothing fails.
TEST(NotifySocketManager, WithoutAUsableSocketNothingIsSent) {
    EXPECT_EQ(notifySocketAddress("/run/systemd/notify"), std::string("/run/systemd/notify"));
    EXPECT_EQ(notifySocketAddress("@name"), std::string("\0name", 5));
    EXPECT_EQ(notifySocketAddress("@n"), std::string("\0n", 2)) << "the shortest names";
    EXPECT_EQ(notifySocketAddress("/n"), std::string("/n"));
    for (const std::string& name :
         {std::string(), std::string("relative/notify"), std::string("@"), "/" + std::string(200, 'x')})
        EXPECT_FALSE(notifySocketAddress(name)) << name;

    test::TempFolder folder("zv-notify-");
    NotifyListener listener((folder / "notify").string());
    ASSERT_TRUE(listener.bound());
    for (const Env& env :
         {Env{}, Env{{"NOTIFY_SOCKET", "notify"}}, Env{{"NOTIFY_SOCKET", (folder / "gone").string()}}}) {
        NotifySocketManager manager(lookupIn(env));
        manager.ready();
        manager.status("x");
        manager.stopping();
    }
    EXPECT_TRUE(listener.received().empty());
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// The sockets this process holds, by inode, as /proc/self/fd shows them.
std::multiset<std::string> openSockets() {
    std::multiset<std::string> sockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code failed;
        const std::string target = std::filesystem::read_symlink(entry.path(), failed).string();
        if (!failed && target.rfind("socket:", 0) == 0) sockets.insert(target);
    }
    return sockets;
}

// A manager that stopped reading fills its socket's queue: no send waits for it, each
// message it cannot take is dropped, and the first drop is noticed once; once it reads
// again the messages go through.
TEST(NotifySocketManager, AFullSocketDropsMessagesWithoutWaitingAndIsNoticedOnce) {
    test::TempFolder folder("zv-notify-");
    const std::string socket = (folder / "notify").string();
    NotifyListener listener(socket);
    ASSERT_TRUE(listener.bound());
    const Env env{{"NOTIFY_SOCKET", socket}, {"WATCHDOG_USEC", "100000"}};
    alarm(20);  // a send that waits for the reader would hang here: the test ends instead
    NotifySocketManager manager(lookupIn(env));
    EXPECT_EQ(manager.takeDropNotice(), "") << "nothing dropped yet";
    constexpr int Sent = 2000;  // far more than any queue of datagrams holds
    for (int i = 0; i < Sent; ++i) manager.alive();
    alarm(0);
    EXPECT_GT(manager.dropped(), 0);
    const std::string notice = manager.takeDropNotice();
    EXPECT_NE(notice.find(socket), std::string::npos) << notice;
    EXPECT_EQ(manager.takeDropNotice(), "") << "told once";
    const auto received = listener.received();
    EXPECT_EQ(static_cast<long>(received.size()) + manager.dropped(), Sent);
    manager.status("back");
    EXPECT_EQ(listener.received(), Messages{"STATUS=back"}) << "a reader again gets what comes next";
    EXPECT_EQ(manager.takeDropNotice(), "") << "still told only once";
}

// The run holds one socket from its start to its end, whatever it sends; without a
// usable name it holds none.
TEST(NotifySocketManager, OneSocketServesTheWholeRun) {
    test::TempFolder folder("zv-notify-");
    const std::string socket = (folder / "notify").string();
    NotifyListener listener(socket);
    ASSERT_TRUE(listener.bound());
    const auto before = openSockets();
    {
        const Env env{{"NOTIFY_SOCKET", socket}, {"WATCHDOG_USEC", "60000000"}};
        NotifySocketManager manager(lookupIn(env));
        const auto held = openSockets();
        EXPECT_EQ(held.size(), before.size() + 1) << "one socket, opened at the start";
        for (int i = 0; i < 5; ++i) {
            manager.alive();
            manager.status("x");
        }
        EXPECT_EQ(openSockets(), held) << "the same socket for every message";
        EXPECT_EQ(listener.received().size(), 10u);
    }
    EXPECT_EQ(openSockets(), before) << "closed at the end";
    const Env none{{"NOTIFY_SOCKET", "relative/notify"}};
    NotifySocketManager manager(lookupIn(none));
    EXPECT_EQ(openSockets(), before);
}

}  // namespace
}  // namespace zv
