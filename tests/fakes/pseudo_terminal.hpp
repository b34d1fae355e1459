#pragma once
// A pseudo-terminal on which a test plays the modem (or the device) on the master
// side, while the code under test opens the terminal side by its path. Like the
// simulator, the test may keep the terminal side open itself, so that the line
// stays up between the channel's opens; a pseudo-terminal whose master closes is a
// device unplugged.
//
// Reads wait only for a condition, with a time limit: a pseudo-terminal hands
// written bytes on to its master a moment later, and later still on a loaded machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace zv::test {

class PseudoTerminal {
public:
    // holdTerminalSide: the test keeps the terminal side open (slave()).
    explicit PseudoTerminal(bool holdTerminalSide = true) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
        path_ = ::ptsname(master_);
        if (holdTerminalSide) slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() {
        closeMaster();
        if (slave_ >= 0) ::close(slave_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The terminal side's path (/dev/pts/N).
    const std::string& path() const { return path_; }
    int master() const { return master_; }
    // The terminal side the test holds; -1 when it holds none.
    int slave() const { return slave_; }
    // The device is unplugged.
    void closeMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    // Bytes to the code under test, as the modem sends them.
    void send(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // What the code under test has written by now, without waiting.
    std::string pending() {
        std::string got;
        char buf[256];
        for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
        return got;
    }
    // What it wrote: reads until `want` bytes came or the time is up.
    std::string read(std::size_t want, int milliseconds = 500) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (got.size() < want && std::chrono::steady_clock::now() < until) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    // The same with the time a loaded machine may need (5 s).
    std::string awaited(std::size_t want) {
        std::string got = pending();
        return got + read(want > got.size() ? want - got.size() : 0, 5000);
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

}  // namespace zv::test
