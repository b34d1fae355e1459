#include "fakes/background_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace zv::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace child {

// The longest single poll while waiting: short enough to notice a program that
// ended while something else still holds its terminal open.
constexpr int PollSliceMs = 50;

int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, PollSliceMs));
}

std::optional<int> statusOf(int wstatus) {
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return std::nullopt;
}

void resetSignals() {
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (auto& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

}  // namespace child

using child::msLeft;
using child::pointers;
using child::resetSignals;
using child::statusOf;

BackgroundProgram::BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                                     const fs::path& workingFolder, const fs::path& errorFile) {
    const std::string errors = errorFile.string();
    std::vector<std::string> argTexts{program};
    argTexts.insert(argTexts.end(), args.begin(), args.end());
    std::vector<char*> argv = pointers(argTexts);
    std::string dir = workingFolder.string();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        resetSignals();
        ::setpgid(0, 0);
        ::dup2(fds[1], 1);
        const int errorFd =
            errors.empty() ? fds[1] : ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(errorFd < 0 ? fds[1] : errorFd, 2);
        int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, 0);
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) _exit(126);
        ::execv(argv[0], argv.data());
        const char msg[] = "cannot run the helper program\n";
        (void)!::write(2, msg, sizeof msg - 1);
        _exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
}

BackgroundProgram::~BackgroundProgram() {
    if (running()) {
        ::kill(pid_, SIGTERM);
        if (!waitExit(Millis{1000})) {
            ::kill(pid_, SIGKILL);
            int ws = 0;
            ::waitpid(pid_, &ws, 0);
        }
    }
    if (out_ >= 0) ::close(out_);
}

bool BackgroundProgram::readOnce(int timeoutMs) {
    if (out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[8192];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n > 0) {
        output_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    ::close(out_);  // end of its output
    out_ = -1;
    return false;
}

const std::string& BackgroundProgram::output() {
    while (readOnce(0)) {
    }
    return output_;
}

bool BackgroundProgram::running() {
    if (pid_ > 0 && !status_) {
        int ws = 0;
        if (::waitpid(pid_, &ws, WNOHANG) == pid_) status_ = statusOf(ws);
    }
    return pid_ > 0 && !status_;
}

::testing::AssertionResult BackgroundProgram::waitForOutput(std::string_view text, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (output().find(text) != std::string::npos) return ::testing::AssertionSuccess();
        if ((!running() && out_ < 0) || Clock::now() >= deadline)
            return ::testing::AssertionFailure() << "\"" << text << "\" never came from the helper program"
                                                 << (running() ? "" : " (it ended)") << "; its output:\n"
                                                 << output_;
        if (out_ < 0) {
            pollfd none{};
            ::poll(&none, 0, 5);
        } else {
            readOnce(msLeft(deadline));
        }
    }
}

std::string BackgroundProgram::lineAfter(std::string_view prefix) {
    const std::string& all = output();
    std::size_t at = 0;
    while ((at = all.find(prefix, at)) != std::string::npos) {
        if (at == 0 || all[at - 1] == '\n') {
            std::size_t from = at + prefix.size();
            std::size_t end = all.find('\n', from);
            if (end == std::string::npos) return {};  // not complete yet
            std::string line = all.substr(from, end - from);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        ++at;
    }
    return {};
}

std::optional<int> BackgroundProgram::waitExit(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() >= deadline) return std::nullopt;
        if (out_ >= 0) {
            readOnce(msLeft(deadline));
        } else {
            pollfd none{};
            ::poll(&none, 0, 5);
        }
    }
    output();
    return status_;
}

std::optional<int> BackgroundProgram::stop(Millis timeout) {
    if (running()) ::kill(pid_, SIGTERM);
    return waitExit(timeout);
}

}  // namespace zv::test
