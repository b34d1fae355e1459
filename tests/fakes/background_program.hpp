#pragma once
// A helper program run without a terminal, its output collected: the simulated
// modem (hayes-sim), or the program itself in its watch or probe mode. The end-to-end
// tests and the tests on the simulator's process share it, and so the helpers that
// every test's child takes on its way to exec.
//
// The only waiting is in the wait calls and stop(): they read the output until the
// condition holds, returning at once when it does, and fail after the timeout.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::test {

using Millis = std::chrono::milliseconds;
inline constexpr Millis DefaultWait{5000};

// A helper program run in the background with its output (stdout and stderr)
// collected, e.g. the simulated modem. Ended with SIGTERM when it goes out of scope.
class BackgroundProgram {
public:
    // Standard output and standard error both go to output(), or standard error to
    // errorFile (made anew) when one is named.
    BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingFolder = {}, const std::filesystem::path& errorFile = {});
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // Waits until its output holds the text.
    ::testing::AssertionResult waitForOutput(std::string_view text, Millis timeout = DefaultWait);
    const std::string& output();
    // The rest of the output line that begins with prefix ("" when none yet).
    std::string lineAfter(std::string_view prefix);
    bool running();
    std::optional<int> waitExit(Millis timeout = DefaultWait);
    // Asks it to end (SIGTERM) and waits for its exit status, as waitExit.
    std::optional<int> stop(Millis timeout = DefaultWait);
    pid_t pid() const { return pid_; }

private:
    bool readOnce(int timeoutMs);
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
    std::optional<int> status_;
};

namespace child {
// Milliseconds left until the deadline, at most one poll's slice (0 when it has passed).
int msLeft(std::chrono::steady_clock::time_point deadline);
// The exit status as a shell gives it: the exit code, or 128 + the signal that ended it.
std::optional<int> statusOf(int wstatus);
// In the child: default signal handling, whatever the test process changed.
void resetSignals();
// The texts as an argument or environment vector, ended by a null pointer.
std::vector<char*> pointers(std::vector<std::string>& texts);
}  // namespace child

}  // namespace zv::test
