#pragma once
// The simulated Hayes modem (build/tools/hayes-sim) run as a separate process for
// the tests, and the clock and keyboard that let the dialer run against it in a
// fraction of the real time.
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/env_lookup.hpp"
#include "fakes/background_program.hpp"
#include "fakes/fake_clock.hpp"
#include "platform/clock/clock.hpp"
#include "platform/terminal/keyboard.hpp"

namespace zv::test {

// build/tests/test_x -> build/tools/hayes-sim
inline std::string hayesSimBinary() {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "hayes-sim";
    self[n] = '\0';
    return (std::filesystem::path(self).parent_path().parent_path() / "tools" / "hayes-sim").string();
}

// What the real serial layer looks up, answered for a test on the simulator: COM1
// is `com1` as it reads when asked, the lock files go to a folder that does not
// exist (no test touches the machine's), and no other port is there.
inline EnvLookup simulatorOnCom1(const std::string& com1) {
    return [&com1](const char* name) -> const char* {
        if (std::string(name) == "ZADOVAZI_LOCK_DIR") return "/nonexistent/lock";
        return std::string(name) == "ZADOVAZI_COM1" ? com1.c_str() : nullptr;
    };
}

class HayesSim {
public:
    // Starts the simulator with the given options, its transcript and what it says
    // on standard error in `folder`.
    HayesSim(std::vector<std::string> options, const std::filesystem::path& folder)
        : transcript_((folder / "hayes-sim.transcript").string()),
          program_(built(), arguments(options), {}, folder / "hayes-sim.errors") {
        // Its first line is the pseudo-terminal's path.
        if (!program_.waitForOutput("\n")) throw std::runtime_error("hayes-sim printed no path");
        const std::string& output = program_.output();
        path_ = output.substr(0, output.find('\n'));
    }

    const std::string& path() const { return path_; }

    // Ends the simulator (SIGTERM); returns its exit status, -1 if a signal ended it.
    int stop() {
        const std::optional<int> status = program_.stop();
        return status && *status < 128 ? *status : -1;
    }
    // True once the simulator has ended of its own accord.
    bool ended() { return !program_.running(); }

    // Every byte the simulator received ('<') or sent ('>'), in order.
    std::string transcript(char direction) const {
        std::ifstream in(transcript_);
        std::string line, bytes;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            double when;
            char dir;
            if (!(fields >> when >> dir) || dir != direction) continue;
            auto start = line.find(dir, line.find_first_not_of(" 0123456789.")) + 2;
            bytes += unescaped(line.substr(std::min(start, line.size())));
        }
        return bytes;
    }

private:
    static std::string built() {
        const std::string binary = hayesSimBinary();
        if (::access(binary.c_str(), X_OK) != 0) throw std::runtime_error(binary + " is not built");
        return binary;
    }
    std::vector<std::string> arguments(const std::vector<std::string>& options) const {
        std::vector<std::string> args{"--transcript", transcript_};
        args.insert(args.end(), options.begin(), options.end());
        return args;
    }
    static std::string unescaped(const std::string& s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\' || i + 1 >= s.size()) {
                out += s[i];
                continue;
            }
            char e = s[++i];
            if (e == 'r')
                out += '\r';
            else if (e == 'n')
                out += '\n';
            else if (e == 'x' && i + 2 < s.size() + 1) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else
                out += e;
        }
        return out;
    }

    std::string transcript_;
    BackgroundProgram program_;
    std::string path_;
};

// The system's clock, run faster: a wait of 30 seconds takes 30/scale real seconds.
// The serial device and the simulator still work in real time.
class FastClock : public Clock {
public:
    explicit FastClock(double scale, double startDaySeconds = 12 * 3600.0)
        : scale_(scale), startDay_(startDaySeconds), start_(std::chrono::steady_clock::now()) {}

    double daySeconds() const {
        return startDay_ + scale_ * std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    LocalTime now() override {
        // The day stays 01-15-1990: the time of day comes round again at midnight.
        const long hundredths =
            std::lround(std::floor(std::fmod(daySeconds(), static_cast<double>(SecondsPerDay)) * 100.0));
        return localTimeOf(std::chrono::year{1990} / 1 / 15, hundredths);
    }
    void sleep(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(seconds, 0.001) / scale_));
    }
    double monotonic() override { return daySeconds(); }

private:
    double scale_;
    double startDay_;
    std::chrono::steady_clock::time_point start_;
};

// A keyboard nobody types on, unless the test's `next` gives a key; each empty poll
// waits a moment, as the real keyboard does.
class QuietKeyboard : public Keyboard {
public:
    std::function<std::string()> next;
    std::string poll() override {
        if (next) {
            std::string k = next();
            if (!k.empty()) return k;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return "";
    }
};

}  // namespace zv::test
